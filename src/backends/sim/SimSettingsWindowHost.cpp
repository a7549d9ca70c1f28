/*
 * Plays the settings window by registering one window with the simulated window server and passing
 * its frame and visibility on to it. create has to come first: it stores the number the server
 * hands out, and while that number is 0 orderFront and destroy do nothing. The window is added
 * hidden, so orderFront is what shows it.
 */
#include "backends/sim/SimSettingsWindowHost.h"

namespace nokto {

SimSettingsWindowHost::SimSettingsWindowHost(SimWindowServer& windows, const SimScreens& screens,
                                             std::function<pid_t()> ownPid)
    : m_windows(windows), m_screens(screens), m_ownPid(std::move(ownPid)) {}

void SimSettingsWindowHost::create(SettingsViewContext& context, const Rect& frame) {
    if (m_number)
        return;
    ++m_creates;
    m_context = &context;
    m_frame = frame;
    SimWindowSpec spec;
    spec.pid = m_ownPid();
    spec.owner = SimWindowServer::ownOwnerName;
    spec.title = "Nokto";
    spec.bounds = toWindowServer(frame, firstScreenHeight(m_screens.screens()));
    spec.color = windowColor;
    spec.onScreen = false;
    m_number = m_windows.addWindow(spec);
}

void SimSettingsWindowHost::place() {
    m_windows.moveWindow(m_number, toWindowServer(m_frame, firstScreenHeight(m_screens.screens())));
}

void SimSettingsWindowHost::setFrame(const Rect& frame, bool animate) {
    m_frame = frame;
    m_animated = animate;
    if (m_number)
        place();
}

// The screen holding the frame's centre, as the window manager tells which screen a window stands on.
std::optional<std::uint32_t> SimSettingsWindowHost::screenUnder(const Rect& frame) const {
    for (const ScreenInfo& screen : m_screens.screens())
        if (screen.frame.contains(Point{frame.midX(), frame.midY()}))
            return screen.displayNumber;
    return std::nullopt;
}

void SimSettingsWindowHost::moveByUser(const Rect& frame) {
    // Read before setFrame overwrites m_frame. A centre on no screen gives nullopt, so dragging
    // off every screen counts as a change too, while a drag within one screen does not.
    const std::optional<std::uint32_t> before = screenUnder(m_frame);
    setFrame(frame, false);
    if (screenUnder(frame) != before && m_screenChange)
        m_screenChange();
}

void SimSettingsWindowHost::orderFront() {
    if (!m_number)
        return;
    ++m_fronts;
    m_visible = true;
    m_windows.setWindowOnScreen(m_number, true);
    m_windows.raiseWindow(m_number);
}

void SimSettingsWindowHost::orderOut() {
    m_visible = false;
    if (m_number)
        m_windows.setWindowOnScreen(m_number, false);
}

void SimSettingsWindowHost::destroy() {
    if (!m_number)
        return;
    m_windows.closeWindow(m_number);
    // Back at 0, so a later create adds a new window; the frame, layout and handlers stay as they
    // were.
    m_number = 0;
    m_visible = false;
    m_context = nullptr;
}

void SimSettingsWindowHost::setLayout(double contentWidth, double zoom) {
    m_contentWidth = contentWidth;
    m_zoom = zoom;
}

} // namespace nokto
