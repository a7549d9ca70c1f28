// A click that reaches a dark window through the black in a focus mode: the window gets a short spot grace,
// and a click on a browser's bars (the top 96 pt while they were never measured) counts as a use of them,
// lights the window for a moment and, for the kept window, starts its video search over.
#include "video/RestingBrowserBars.h"

#include "common/SettingsReaders.h"
#include "edges/ScreenEdges.h"
#include "video/BrowserIdentity.h"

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
    VideoHub& hub = *m_hub;
    if (!hub.scene().geometrySnapshot) {
        if (hub.blackShown())
            hub.withWindowScene([this, point] { handleBrowserBarClick(point); });
        return;
    }
    const WallTime now = hub.platform().clock.now();
    if (!clickMayReachWindow(point, now))
        return;
    const std::optional<WindowInfo> window = darkWindowClicked(point);
    if (!window)
        return;
    grantSpotGrace(*window, now);
    if (isBrowserPID(hub.platform().workspace, window->pid))
        useBarsOnClick(*window, point, now);
}

// The click lands on the black over a covered screen, not on the pill, a lit hole, a panel or a screen edge.
bool RestingBrowserBars::clickMayReachWindow(Point point, WallTime now) {
    VideoHub& hub = *m_hub;
    const std::optional<Rect> pill = hub.pillFrame();
    if (pill && pill->insetBy(-pillMargin, -pillMargin).contains(point))
        return false;
    if (!hub.blackShown() || !hub.focusExitsLive())
        return false;
    if (hub.screenEdges().updateDockHold(point) || hub.screenEdges().refreshState(now, point) ||
        hub.pointOnSystemCanvas(point) || hub.litWindowAt(point))
        return false;
    const std::vector<Rect> covered = hub.coveredFrames();
    if (hub.launcherPanelAt(point))
        return false;
    return std::any_of(covered.begin(), covered.end(),
                       [&](const Rect& frame) { return frame.contains(point); });
}

// The front-most selectable window under the click, when it is another app's on a covered screen.
std::optional<WindowInfo> RestingBrowserBars::darkWindowClicked(Point point) {
    VideoHub& hub = *m_hub;
    const double H = firstScreenHeight(hub.platform().screens.screens());
    const std::vector<WindowInfo> selectable = hub.sceneSelectableWindows();
    const auto hit = std::find_if(selectable.begin(), selectable.end(),
                                  [&](const WindowInfo& w) { return toScreen(w.bounds, H).contains(point); });
    if (hit == selectable.end() || hit->pid == hub.platform().workspace.ownPid() ||
        hub.pillCursorLeaveWindows().count(hit->id) || !hub.touchesCoveredScreen(*hit))
        return std::nullopt;
    return *hit;
}

void RestingBrowserBars::grantSpotGrace(const WindowInfo& w, WallTime now) {
    VideoHub& hub = *m_hub;
    const WallTime until = now + clickSpotGrace;
    const auto spot = hub.scene().spot.find(w.id);
    const bool hasSpot = spot != hub.scene().spot.end();
    if (!hasSpot && !followOnClick(hub.platform().defaults))
        return;
    WallTime& grace = hub.spotGraceUntil().try_emplace(w.id, distantPast).first->second;
    grace = std::max(grace, until);
    if (hasSpot)
        spot->second.at = std::max(spot->second.at, until);
}

void RestingBrowserBars::useBarsOnClick(const WindowInfo& w, Point point, WallTime now) {
    VideoHub& hub = *m_hub;
    const std::optional<WindowRect> bars = browserBarFrames(w);
    const double height = bars ? bars->height : unmeasuredBarHeight;
    const double y = firstScreenHeight(hub.platform().screens.screens()) - point.y;
    if (y < w.bounds.minY() || y > w.bounds.minY() + height)
        return;
    WallTime& last = hub.browserBars().stillLastUse.try_emplace(w.id, distantPast).first->second;
    last = std::max(last, now);
    const bool isKept = hub.keptWindow() && hub.keptWindow()->id == w.id;
    // The page may change from the bars: the kept window's video is looked for again.
    if (isKept)
        hub.searchKeptVideoAgain();
    if (!hub.scene().spot.count(w.id) || isKept)
        hub.lightWindowInUse(w, now, "browser bar click", barClickLight);
    else
        hub.applyLitScene();
}

} // namespace nokto
