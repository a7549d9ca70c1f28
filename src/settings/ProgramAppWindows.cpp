// The application's windows provider: the Custom picker opened over the covered screens, rebuilt when they
// change, its changes and its end laid out on the black.
#include "settings/ProgramAppWindows.h"

#include "common/CoveredScreens.h"

namespace nokto {

ProgramAppWindows::ProgramAppWindows(const Platform& platform, std::function<CustomStore&()> store)
    : m_platform(platform), m_picker(platform, std::move(store)) {}

void ProgramAppWindows::connectCustomPicker() {
    m_picker.onChange = [this] { m_refreshCovers(); };
    m_picker.onDone = [this] { m_refreshCovers(); };
}

void ProgramAppWindows::openCustomPicker() {
    const Defaults& defaults = m_platform.defaults;
    const Screens& screens = m_platform.screens;
    const std::vector<ScreenInfo> covered = coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens);
    const std::optional<ScreenInfo> main = chosenMainScreen(defaults, screens);
    m_picker.show(covered, main ? std::optional<Rect>(main->frame) : std::nullopt);
}

void ProgramAppWindows::closeCustomPicker() { m_picker.close(); }

void ProgramAppWindows::rebuildCustomPicker() {
    if (!m_picker.isShown())
        return;
    const Defaults& defaults = m_platform.defaults;
    const Screens& screens = m_platform.screens;
    if (coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens).empty()) {
        m_picker.close();
        return;
    }
    openCustomPicker();
}

} // namespace nokto
