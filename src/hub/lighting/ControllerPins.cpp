// The pin store and the kept-window pill, made once with the controller; pinning from the menu and the
// lit windows following a change of the pins; telling the user when there is no front window to pin,
// unpinning all, and the share of the main tick: the pill taken down off the black, closed pins checked
// every 10 s and the last used window every second.
#include "hub/Controller.h"

#include "common/Localization.h"
#include "common/SettingsReaders.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "status/StatusItem.h"

namespace nokto {

void Controller::makePinsAndPill() {
    const Platform& p = m_platform;
    keep.pins = std::make_unique<PinStore>(
        PinStore::Services{p.defaults, p.windowList, p.workspace, p.runLoop, [this] { return windowsContext(); }});
    keep.pill = std::make_unique<KeptWindowPill>(KeptWindowPill::Services{
        p.panels, p.clock,
        [this] { return prefersPlainSurfaces(); },
        [](const std::string& text) { return localized(text, uiLanguageCode()); }});
    std::weak_ptr<bool> alive = lifetime();
    keep.pins->onIdsChanged = [alive, this] {
        if (auto a = alive.lock(); a && *a)
            pinsChanged();
    };
}

void Controller::pinsChanged() {
    statusItem().refreshStatusIcon();
    // Pins changed while black: the windows lit beside the video follow at once.
    if (blackOverlay().isShown())
        litBesidesVideo();
}

void Controller::keptWindowsChanged() {
    withWindowScene([this] {
        checkKeptWindow();
        litBesidesVideo();
        applyLitScene();
        findKeptVideo();
        scanExtraVideos();
    });
}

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
        appWindows().beep();
        return;
    }
    const std::string language = uiLanguageCode();
    const std::string shortcut = localized(statusItem().pinShortcutText(), language);
    const std::string informative =
        isSpanish(language) ? "Haz clic primero en la ventana que quieres mantener visible. Atajo para fijar: " + shortcut + "."
                            : "Click the window you want to keep lit first. Pin shortcut: " + shortcut + ".";
    appWindows().showAlert(localized("No window to pin", language), informative);
}

void Controller::unpinAll() {
    keep.pins->unpinAll();
    statusItem().refreshStatusIcon();
}

void Controller::keepTick() {
    const Defaults& d = m_platform.defaults;
    if (!blackOverlay().isShown()) {
        if (keep.pill->isVisible())
            keep.pill->hide();
        if (scene.tick % 200 == 0)
            keep.pins->forgetGone();
        return;
    }
    if (scene.tick % 20 == 0 &&
        (settings::keepLastUsed.read(d) ||
         (settings::stayAwake.read(d) && settings::mediaAwakeMinutes.read(d) >= 1)))
        keepLastUsed();
}

} // namespace nokto
