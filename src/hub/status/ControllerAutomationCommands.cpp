// Carrying out one accepted automation command: each does what the matching menu command does, and does
// nothing when it does not apply in the current state.
#include "hub/Controller.h"

#include "settings/AppWindows.h"
#include "status/StatusItem.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"

namespace nokto {

// Each case hands its command to a controller method or window that already does the work. The
// mode flags are read before the switch, so every case judges the state as it stood before its own
// writes. The mode cases call changeMode only when another mode is in force; away, for example,
// means that work focus, follow and focus are all off.
void Controller::performAutomation(AutomationCommand command) {
    Defaults& d = m_platform.defaults;
    const bool workFocusOn = blackout.workFocus.on;
    const bool follow = settings::spotlight.read(d);
    const bool focus = settings::focusMode.read(d);
    switch (command) {
    case AutomationCommand::workFocus:
        workFocusToggle();
        break;
    case AutomationCommand::pin:
        toggleFrontWindowPin();
        break;
    case AutomationCommand::onlyVideo:
        settings::videoOnly.write(d, true);
        settings::pausedUntil.write(d, std::nullopt);
        settings::enabled.write(d, true);
        // Another mode is left through changeMode; with none on, a black already shown only has
        // its window settings applied again.
        if (workFocusOn || follow || focus)
            changeMode(VelmMode::away);
        else if (isBlackShown())
            applyWindowSettings();
        appWindows().syncSettingsStatus();
        break;
    case AutomationCommand::followMouse:
        if (workFocusOn || !follow)
            changeMode(VelmMode::follow);
        break;
    case AutomationCommand::away:
        if (workFocusOn || follow || focus)
            changeMode(VelmMode::away);
        break;
    case AutomationCommand::blackout:
        if (!modalWindowHoldsBlackOut("the black-out asked by URL"))
            performBlackOutNow();
        break;
    case AutomationCommand::dismiss:
        if (isBlackShown())
            dismiss("url automation");
        break;
    case AutomationCommand::settings:
        showSettings();
        break;
    case AutomationCommand::panel: {
        std::weak_ptr<bool> alive = lifetime();
        // Runs on a later turn of the run loop, so the lifetime flag is checked before the
        // controller is touched.
        m_platform.runLoop.post([this, alive] {
            auto a = alive.lock();
            if (a && *a)
                statusItem().showQuickPanel();
        });
        break;
    }
    }
}

} // namespace nokto
