/*
 * Shows the picker as one window of the simulated server, added hidden by create and brought up by
 * orderFront. Closing only hides it: the number stays, so orderFront can show it again.
 */
#include "backends/sim/SimWindowPickerPanel.h"

namespace nokto {

SimWindowPickerPanel::SimWindowPickerPanel(SimWindowServer& windows, const SimScreens& screens,
                                           std::function<pid_t()> ownPid)
    : m_windows(windows), m_screens(screens), m_ownPid(std::move(ownPid)) {}

void SimWindowPickerPanel::create(WindowPickerWindow& picker) {
    if (m_number)
        return;
    ++m_creates;
    m_picker = &picker;
    const std::vector<ScreenInfo> screens = m_screens.screens();
    // Without screens the panel centres in a rectangle of its own size, which gives the frame 0,
    // 0, 560, 620.
    const Rect main = screens.empty() ? Rect{0, 0, width, height} : screens.front().frame;
    m_frame = {main.midX() - width / 2, main.midY() - height / 2, width, height};
    SimWindowSpec spec;
    spec.pid = m_ownPid();
    spec.owner = SimWindowServer::ownOwnerName;
    spec.title = "Pick your windows";
    spec.bounds = toWindowServer(m_frame, firstScreenHeight(screens));
    spec.color = panelColor;
    spec.onScreen = false;
    m_number = m_windows.addWindow(spec);
}

void SimWindowPickerPanel::orderFront() {
    if (!m_number)
        return;
    m_visible = true;
    m_windows.setWindowOnScreen(m_number, true);
    m_windows.raiseWindow(m_number);
}

void SimWindowPickerPanel::close() {
    if (!m_visible)
        return;
    // The handler runs while isVisible is still true.
    if (m_willClose)
        m_willClose();
    m_visible = false;
    m_windows.setWindowOnScreen(m_number, false);
}

} // namespace nokto
