// A click that reaches a dark window through the black in a focus mode: the window gets a short spot grace,
// and a click on a browser's bars (the top 96 pt while they were never measured) counts as a use of them,
// lights the window for a moment and, for the kept window, starts its video search over.
#include "hub/Controller.h"
#include "blackout/LauncherPanel.h"
#include "common/SettingsReaders.h"
#include "edges/ScreenEdges.h"
#include "lighting/KeptWindowPill.h"
#include "video/BrowserIdentity.h"
#include "video/RestingBrowserBars.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr Seconds clickSpotGrace = 8;
constexpr Seconds barClickLight = 4.5;
constexpr double unmeasuredBarHeight = 96;
constexpr double pillMargin = 8;

} // namespace

void RestingBrowserBars::handleBrowserBarClick(Point point) {
    if (!hubAlive())
        return;
    Controller& c = *m_controller;
    if (!c.scene.geometrySnapshot) {
        if (c.isBlackShown())
            c.withWindowScene([this, point] { handleBrowserBarClick(point); });
        return;
    }
    const WallTime now = c.platform().clock.now();
    if (!clickMayReachWindow(point, now))
        return;
    const std::optional<WindowInfo> window = darkWindowClicked(point);
    if (!window)
        return;
    grantSpotGrace(*window, now);
    if (isBrowserPID(c.platform().workspace, window->pid))
        useBarsOnClick(*window, point, now);
}

// The click lands on the black over a covered screen, not on the pill, a lit hole, a panel or a screen edge.
bool RestingBrowserBars::clickMayReachWindow(Point point, WallTime now) {
    Controller& c = *m_controller;
    const KeptWindowPill* pill = c.keep.pill.get();
    if (pill && pill->isVisible() && pill->currentLayout() &&
        pill->currentLayout()->frame.insetBy(-pillMargin, -pillMargin).contains(point))
        return false;
    if (!c.isBlackShown() || !c.focusExitsLive())
        return false;
    if (c.screenEdges().updateDockHold(point) || c.screenEdges().refreshState(now, point) ||
        c.pointOnSystemCanvas(point) || c.litWindowAt(point))
        return false;
    const std::vector<Rect> covered = c.sceneCoveredFrames();
    const Platform& platform = c.platform();
    const double H = firstScreenHeight(platform.screens.screens());
    if (launcherPanelAt(c.sceneVisibleWindows(), covered, platform.workspace.ownPid(), point, H))
        return false;
    return std::any_of(covered.begin(), covered.end(),
                       [&](const Rect& frame) { return frame.contains(point); });
}

// The front-most selectable window under the click, when it is another app's on a covered screen.
std::optional<WindowInfo> RestingBrowserBars::darkWindowClicked(Point point) {
    Controller& c = *m_controller;
    const double H = firstScreenHeight(c.platform().screens.screens());
    const std::vector<WindowInfo> selectable = c.sceneSelectableWindows();
    const auto hit = std::find_if(selectable.begin(), selectable.end(),
                                  [&](const WindowInfo& w) { return toScreen(w.bounds, H).contains(point); });
    if (hit == selectable.end() || hit->pid == c.platform().workspace.ownPid() ||
        c.lighting.pillCursorLeaveWindowIDs.count(hit->id) ||
        !c.windowTouchesScreens(*hit, c.sceneCoveredScreens()))
        return std::nullopt;
    return *hit;
}

void RestingBrowserBars::grantSpotGrace(const WindowInfo& w, WallTime now) {
    Controller& c = *m_controller;
    const WallTime until = now + clickSpotGrace;
    const auto spot = c.scene.spot.find(w.id);
    const bool hasSpot = spot != c.scene.spot.end();
    if (!hasSpot && !followOnClick(c.platform().defaults))
        return;
    WallTime& grace = c.lighting.spotGraceUntil.try_emplace(w.id, distantPast).first->second;
    grace = std::max(grace, until);
    if (hasSpot)
        spot->second.at = std::max(spot->second.at, until);
}

void RestingBrowserBars::useBarsOnClick(const WindowInfo& w, Point point, WallTime now) {
    Controller& c = *m_controller;
    const std::optional<WindowRect> bars = browserBarFrames(w);
    const double height = bars ? bars->height : unmeasuredBarHeight;
    const double y = firstScreenHeight(c.platform().screens.screens()) - point.y;
    if (y < w.bounds.minY() || y > w.bounds.minY() + height)
        return;
    WallTime& last = c.videoState.bars.stillLastUse.try_emplace(w.id, distantPast).first->second;
    last = std::max(last, now);
    const bool isKept = c.lighting.kept && c.lighting.kept->id == w.id;
    if (isKept) {
        // The page may change from the bars: the kept window's video is looked for again.
        c.keep.videoMissing.reset();
        c.keep.videoScannedAt = distantPast;
        c.keep.videoWalks = 0;
        c.keep.geometryNeedsVideoScan = true;
    }
    if (!c.scene.spot.count(w.id) || isKept)
        c.lightWindowInUse(w, now, "browser bar click", barClickLight);
    else
        c.applyLitScene();
}

} // namespace nokto
