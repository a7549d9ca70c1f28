// The seams between the black-out lifecycle, the scene engine and the black overlay, connected in one place
// so that the launch wiring and the tests set them up alike.
#include "blackout/BlackoutWiring.h"

#include "app/Controller.h"
#include "common/Log.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

namespace nokto {

void connectBlackoutToScene(Controller& c) {
    SceneHooks& s = c.scene.hooks;
    s.session = [&c] { return c.blackout.session; };
    s.dismiss = [&c](const std::string& reason) {
        c.dismiss(reason, c.blackout.pendingModeRestoration ? SavedWorkFocus::keep : SavedWorkFocus::clear,
                  WakeStyle::instant);
    };
    s.clearEntryRetryContext = [&c] { c.entryChainEnded(); };
    s.focusExitsLive = [&c] { return c.focusExitsLive(); };
    s.secondsSinceKeyboardActivity = [&c] { return c.keyboardActivity().seconds; };
    s.screenLocked = [&c] { return c.blackout.screenLocked; };
    s.displaysAsleep = [&c] { return c.blackout.displaysAsleep; };
    s.customRunning = [&c] { return c.blackout.customRunning; };
    s.workFocusOn = [&c] { return c.blackout.workFocus.on; };
    s.effectiveWakeEffect = [&c] { return c.effectiveWakeEffect(); };
    s.goingDarkSeconds = [&c](WakeEffect e) { return c.effectSeconds(e, EffectLeg::goingDark); };
    s.refreshCustomCovers = [&c](bool alwaysRelay, bool force) { c.refreshCustomCovers(alwaysRelay, force); };
    s.captureToolPIDs = [&c] { return c.blackout.captureToolPIDs; };
    if (!s.tickBody)
        s.tickBody = [&c] { c.blackoutTick(); };
}

namespace {

std::vector<Lit> litsOf(const std::vector<LitPart>& parts) {
    std::vector<Lit> out;
    out.reserve(parts.size());
    for (const LitPart& p : parts)
        out.push_back(p.lit);
    return out;
}

} // namespace

void connectHooksToLighting(Controller& c) {
    SceneHooks& s = c.scene.hooks;
    s.applyLitScene = [&c] { c.applyLitScene(); };
    s.isLitBesides = [&c](const WindowInfo& w, LitBy ending) { return c.isLit(w.id, ending); };
    s.transitionCovers = [&c](const WindowInfo& w) { return c.transitionCovers(LitBy::spot, w.id); };
    s.relayOnCoversChange = [&c] { c.relayOnCoversChange(); };
    s.customCoverRects = [&c] { return c.customCoverRects(); };
    s.updateDictationLighting = [&c] { c.sceneLightingPass(c.platform().clock.now()); };
    s.checkKeptWindow = [&c] { c.checkKeptWindow(); };
    s.litBesidesVideo = [&c] { c.litBesidesVideo(); };
    s.dropStaleVideo = [&c](const WindowInfo& previous) { c.dropStaleVideo(previous); };
    s.findKeptVideo = [&c] { c.findKeptVideo(); };
    s.keptWindow = [&c] { return c.lighting.kept; };
    s.setKeptWindow = [&c](const WindowInfo& w) { c.lighting.kept = w; };
    s.setChat = [&c](std::uint32_t id, std::optional<Rect> chat) {
        if (chat)
            c.lighting.chats[id] = *chat;
        else
            c.lighting.chats.erase(id);
    };
    // Windows of apps blacked out from the pill are no longer picked by the pointer.
    s.pillCursorLeavePIDs = [&c] {
        const auto& pids = c.lighting.pillCursorLeavePIDs;
        return std::vector<std::int32_t>(pids.begin(), pids.end());
    };

    BlackoutHooks& b = c.blackout.hooks;
    b.currentLit = [&c] { return litsOf(c.currentLit()); };
    b.litParts = [&c] { return litsOf(c.litParts()); };
    b.resetSceneState = [&c] { c.resetSceneState(); };
    b.keptWindow = [&c] { return c.lighting.kept; };
    b.clearLitWindows = [&c] { c.clearLitWindows(); };
    b.litWindowAt = [&c](Point p) { return c.litWindowAt(p).has_value(); };
    b.holdSpots = [&c](WallTime at) { c.holdSpots(at); };
    b.lightWindow = [&c](const WindowInfo& w, WallTime at, const std::string& who) {
        return c.lightWindow(w, at, who, std::nullopt, LightingAnimation::animated);
    };
    b.keptOrAlwaysLit = [&c] { return c.keptOrAlwaysLit(); };
    b.alwaysLitOwners = [&c] { return c.alwaysLitOwners(); };
    b.clearDragHoverTargets = [&c] { c.clearDragHoverTargets(); };
    b.refreshAlwaysLitNow = [&c] { c.lighting.alwaysLitNow = c.refreshAlwaysLitNow(); };
    b.findKeptVideo = [&c] { c.findKeptVideo(); };
    b.scanExtraVideos = [&c] { c.scanExtraVideos(); };
    b.videoKnown = [&c] { return c.lighting.video.has_value(); };
    b.videoScanOwed = [&c] { return c.keep.geometryNeedsVideoScan; };
    b.extraScanOwed = [&c] { return c.keep.geometryNeedsExtraScan; };
    b.forgetVideoNotFound = [&c] { c.keep.videoNotFound = false; };

    AppHooks& a = c.app.hooks;
    a.togglePin = [&c](const WindowInfo& w) { return c.togglePin(w); };
    a.pinFrontWindow = [&c] { c.reportNoWindowToPin(); };
    a.rematchPins = [&c] { c.keep.pins->rematch(); };
    a.hideKeptWindowPill = [&c] { c.keep.pill->hide(); };
    a.placeKeptWindowPill = [&c] { c.placeKeptWindowPill(c.platform().clock.now()); };
    a.keepLastUsed = [&c] { c.keepLastUsed(); };
    // A change of Space while black: the lit windows are read again.
    a.keptWindowsChanged = [&c] { c.keptWindowsChanged(); };
}

void connectOverlay(Controller& c, Overlay& overlay) {
    SceneHooks& s = c.scene.hooks;
    s.overlayShown = [&overlay] { return overlay.isShown; };
    s.overlaySeeThrough = [&overlay] { return overlay.seeThrough; };
    s.setSeeThrough = [&overlay](bool on) { overlay.setSeeThrough(on); };
    s.ownsWindow = [&overlay, &c](std::uint32_t number) {
        for (PanelId panel : c.platform().panels.visiblePanels())
            if (c.platform().panels.windowNumber(panel) == number)
                return overlay.owns(panel);
        return false;
    };

    BlackoutHooks& h = c.blackout.hooks;
    h.showBlack = [&overlay](const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect effect,
                             Seconds seconds, double level) { overlay.show(screens, lit, effect, seconds, level); };
    h.hideBlack = [&overlay](WakeEffect effect, std::function<void()> completion, Seconds seconds) {
        overlay.hide(effect, std::move(completion), seconds);
    };
    h.cursorHidden = [&overlay] { return overlay.cursorHidden; };
    h.showCursorOverBlack = [&overlay, &c] {
        if (overlay.cursorHidden) {
            c.platform().input.showCursor();
            overlay.cursorHidden = false;
        }
    };
    h.updateCursor = [&overlay] { overlay.updateCursor(); };
    h.blackCoveredFrames = [&overlay] { return overlay.coveredFrames; };
    h.effectLeftovers = [&overlay] { return !overlay.fx.empty() || !overlay.covers.empty() || overlay.hidingFX; };
    h.clearEffectWindows = [&overlay, &c] { clearEffectWindows(overlay, c.platform().panels); };

    std::weak_ptr<bool> alive = c.lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    overlay.onClickAt = [live, &c](Point p) {
        if (live())
            c.blackClicked(p);
    };
    overlay.onDoubleClick = [live, &c] {
        if (live())
            c.blackDoubleClicked();
    };
    overlay.onTripleClick = [live, &c] {
        if (live())
            c.blackTripleClicked();
    };
}

void connectCustomCovers(Controller& c, CustomCovers& covers, CoversRenderer& renderer) {
    SceneHooks& s = c.scene.hooks;
    s.showCustomCovers = [&covers](const std::vector<Rect>& rects, const std::vector<Rect>& coveredFrames) {
        covers.show(rects, false, coveredFrames);
    };
    auto owns = s.ownsWindow;
    s.ownsWindow = [owns, &covers, &c](std::uint32_t number) {
        if (owns && owns(number))
            return true;
        for (PanelId panel : c.platform().panels.visiblePanels())
            if (c.platform().panels.windowNumber(panel) == number)
                return covers.owns(panel);
        return false;
    };
    BlackoutHooks& h = c.blackout.hooks;
    h.hideCustomCovers = [&covers] { covers.hideAll(); };
    h.fadeCustomCovers = [&covers](Seconds duration) { covers.fadeAway(duration); };
    h.deactivateCoversRenderer = [&renderer] { renderer.deactivate(); };

    std::weak_ptr<bool> alive = c.lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    covers.canClickAt = [live, &c](Point p) { return live() && c.customCoverCanClick(p); };
    covers.onClick = [live, &c](Point p) {
        if (live())
            c.customCoverClicked(p);
    };
    covers.onDoubleClick = [live, &c] {
        if (live())
            c.customCoverDoubleClicked();
    };
    covers.onTripleClick = [live, &c] {
        if (live())
            c.blackTripleClicked();
    };
}

void clearEffectWindows(Overlay& overlay, Panels& panels) {
    const std::size_t n = overlay.fx.size() + overlay.covers.size() + (overlay.hidingFX ? 1 : 0);
    overlay.effectToken += 1;
    overlay.hidingFX = false;
    for (auto& [display, list] : overlay.bands)
        for (PanelId band : list)
            panels.orderOut(band);
    overlay.clearFX(false);
    for (PanelId cover : std::exchange(overlay.covers, {}))
        panels.orderOut(cover);
    if (!overlay.isShown) {
        std::vector<PanelId> rest;
        for (const auto& [display, list] : overlay.bands)
            rest.insert(rest.end(), list.begin(), list.end());
        rest.insert(rest.end(), overlay.backings.begin(), overlay.backings.end());
        for (PanelId panel : rest) {
            if (panels.isVisible(panel))
                panels.orderOut(panel);
            overlay.applyDissolve(panel);
        }
    }
    if (n >= 1)
        logLine("Esc \u00d73: cleared " + std::to_string(n) + " effect window(s)");
}

} // namespace nokto
