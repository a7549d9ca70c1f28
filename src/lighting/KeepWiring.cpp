// The seams between the kept window, pins and pill and the rest of the controller, connected in one place so
// that the launch wiring and the tests set them up alike.
#include "lighting/KeepWiring.h"

#include "app/Controller.h"
#include "common/Localization.h"
#include "blackout/HookCalls.h"

namespace nokto {

// Builds the pin store and the pill, then fills the callback tables of the lighting, the scene,
// the black-out lifecycle and the application shell with lambdas that lead back into the
// controller. The two objects are made first because the pin and pill lambdas use them without a
// null check. The lambdas hold the controller by reference, so it must outlive the tables. The
// earlier reset and tick handlers are wrapped and run first, so a second call would run the tick
// share twice per tick.
void connectKeep(Controller& c) {
    const Platform& p = c.platform();
    KeepState& K = c.keep;
    K.pins = std::make_unique<PinStore>(
        PinStore::Services{p.defaults, p.windowList, p.workspace, p.runLoop, [&c] { return c.windowsContext(); }});
    K.pill = std::make_unique<KeptWindowPill>(KeptWindowPill::Services{
        p.panels, p.clock,
        [&c] { return hook::ask(c.keep.hooks.prefersPlainSurfaces, c.platform().workspace.reducesMotion()); },
        [](const std::string& text) { return localized(text, uiLanguageCode()); }});
    K.pins->onIdsChanged = [&c] {
        hook::run(c.scene.hooks.refreshStatusIcon);
        // Pins changed while black: the windows lit beside the video follow at once.
        if (hook::ask(c.scene.hooks.overlayShown, false))
            c.litBesidesVideo();
    };

    LightingHooks& L = c.lighting.hooks;
    L.pinnedIDs = [&c] { return c.keep.pins->ids(); };
    L.hideKeptWindowPill = [&c] { c.keep.pill->hide(); };
    L.placeKeptWindowPill = [&c](WallTime now) { c.placeKeptWindowPill(now); };
    // Copied before the member is replaced: calling the member from inside its own replacement
    // would recurse without end.
    auto reset = c.lighting.onResetSceneState;
    c.lighting.onResetSceneState = [reset, &c] {
        if (reset)
            reset();
        // Drops what is remembered about video positions, misses and owed scans. Pins and the pill
        // are left alone.
        KeepState& k = c.keep;
        k.keptZoomAnchor.reset();
        k.videoMissing.reset();
        k.videoNotFound = false;
        k.geometryNeedsVideoScan = false;
        k.extraZoomAnchors.clear();
        k.extraVideoScannedAt.clear();
        k.extraVideoWalks.clear();
        k.extraVideoMissing.clear();
        k.geometryNeedsExtraScan = false;
    };

    SceneHooks& s = c.scene.hooks;
    s.checkKeptWindow = [&c] { c.checkKeptWindow(); };
    s.litBesidesVideo = [&c] { c.litBesidesVideo(); };
    s.dropStaleVideo = [&c](const WindowInfo& previous) { c.dropStaleVideo(previous); };
    s.findKeptVideo = [&c] { c.findKeptVideo(); };
    s.keptWindow = [&c] { return c.lighting.kept; };
    s.setKeptWindow = [&c](const WindowInfo& w) { c.lighting.kept = w; };
    s.setChat = [&c](std::uint32_t id, std::optional<WindowRect> chat) {
        if (chat)
            c.lighting.chats[id] = *chat;
        else
            c.lighting.chats.erase(id);
    };
    // Windows of apps blacked out from the pill are no longer picked by the pointer.
    s.pillCursorLeavePIDs = [&c] {
        // A copy, so the caller can go through it while the lighting's own collection changes.
        const auto& pids = c.lighting.pillCursorLeavePIDs;
        return std::vector<std::int32_t>(pids.begin(), pids.end());
    };
    auto body = s.tickBody;
    s.tickBody = [body, &c] {
        if (body)
            body();
        c.keepTick();
    };

    BlackoutHooks& b = c.blackout.hooks;
    b.refreshAlwaysLitNow = [&c] { c.lighting.alwaysLitNow = c.refreshAlwaysLitNow(); };
    b.findKeptVideo = [&c] { c.findKeptVideo(); };
    b.scanExtraVideos = [&c] { c.scanExtraVideos(); };
    b.videoKnown = [&c] { return c.lighting.video.has_value(); };
    b.videoScanOwed = [&c] { return c.keep.geometryNeedsVideoScan; };
    b.extraScanOwed = [&c] { return c.keep.geometryNeedsExtraScan; };
    b.forgetVideoNotFound = [&c] { c.keep.videoNotFound = false; };

    AppHooks& a = c.app.hooks;
    a.togglePin = [&c](const WindowInfo& w) {
        // The id is looked up after the toggle, so the answer is the new state: true when the
        // window is pinned now.
        c.keep.pins->toggle(w.id);
        return c.keep.pins->ids().count(w.id) > 0;
    };
    a.pinFrontWindow = [&c] { c.reportNoWindowToPin(); };
    a.rematchPins = [&c] { c.keep.pins->rematch(); };
    a.hideKeptWindowPill = [&c] { c.keep.pill->hide(); };
    a.placeKeptWindowPill = [&c] { c.placeKeptWindowPill(c.platform().clock.now()); };
    a.keepLastUsed = [&c] { c.keepLastUsed(); };
    // A change of Space while black: the lit windows are read again.
    a.keptWindowsChanged = [&c] {
        // The kept window and its neighbours are settled and applied before the two video searches
        // are asked for.
        c.withWindowScene([&c] {
            c.checkKeptWindow();
            c.litBesidesVideo();
            c.applyLitScene();
            c.findKeptVideo();
            c.scanExtraVideos();
        });
    };
}

} // namespace nokto
