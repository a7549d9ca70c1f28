// Telling the user when there is no front window to pin, unpinning all, and the share of the main tick: the pill taken down off the black, closed pins checked every 10 s and the last
// used window every second.
#include "app/Controller.h"

#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "blackout/HookCalls.h"
#include "overlay/BlackOverlay.h"
#include "status/StatusItem.h"

namespace nokto {

void Controller::reportNoWindowToPin() {
    if (scene.geometrySnapshot || scene.sceneBatching) {
        // Never inside a transaction: try again once it is over.
        std::weak_ptr<bool> alive = lifetime();
        m_platform.runLoop.post([alive, this] {
            const auto live = alive.lock();
            if (live && *live)
                reportNoWindowToPin();
        });
        return;
    }
    const bool shown = blackOverlay().isShown();
    sceneLog(std::string("pin: no front window") + (shown ? " (black up: a beep, no alert)" : ""));
    if (shown) {
        hook::run(keep.hooks.beep);
        return;
    }
    const std::string language = uiLanguageCode();
    const std::string shortcut = hook::ask<std::string>(keep.hooks.pinShortcutText, isSpanish(language) ? "Desactivado" : "Off");
    const std::string informative =
        isSpanish(language) ? "Haz clic primero en la ventana que quieres mantener visible. Atajo para fijar: " + shortcut + "."
                            : "Click the window you want to keep lit first. Pin shortcut: " + shortcut + ".";
    hook::run(keep.hooks.showAlert, localized("No window to pin", language), informative);
}

void Controller::unpinAll() {
    if (keep.pins)
        keep.pins->unpinAll();
    statusItem().refreshStatusIcon();
}

void Controller::keepTick() {
    const Defaults& d = m_platform.defaults;
    if (!blackOverlay().isShown()) {
        if (keep.pill && keep.pill->isVisible())
            keep.pill->hide();
        if (keep.pins && scene.tick % 200 == 0)
            keep.pins->forgetGone();
        return;
    }
    if (scene.tick % 20 == 0 &&
        (storedBool(d, "keepLastUsed") || (storedBoolOrTrue(d, "stayAwake") && effectiveMediaAwakeMinutes(d) >= 1)))
        keepLastUsed();
}

} // namespace nokto
