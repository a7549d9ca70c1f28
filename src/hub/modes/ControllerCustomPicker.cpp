// Choosing Custom on screen: the menu's "Choose what vanishes…", the quick panel and the Custom page's
// "Choose on screen…" all come here. Another chosen mode gives way to Custom first; a Custom that does not
// run yet ends a pause, turns the program on and starts; then the picker shows over the covered screens.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "settings/AppWindows.h"

namespace nokto {

void Controller::showCustomPicker() { openCustomPicker(); }

void Controller::openCustomPicker() {
    const Defaults& d = m_platform.defaults;
    if (blackout.workFocus.on || settings::spotlight.read(d) || !settings::focusMode.read(d)) {
        // The mode change starts Custom and shows the picker itself.
        changeMode(VelmMode::custom);
        return;
    }
    startCustomAndPresentPicker();
}

void Controller::startCustomAndPresentPicker() {
    if (!blackout.customRunning) {
        Defaults& d = m_platform.defaults;
        resetSceneSuspension();
        settings::pausedUntil.write(d, std::nullopt);
        settings::enabled.write(d, true);
        logLine("Custom picker opened");
        startCustom(false);
    }
    appWindows().presentCustomPicker();
}

} // namespace nokto
