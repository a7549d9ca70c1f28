// Clicks that reach other apps' windows while the black is shown: the global left-mouse-down monitor's body,
// a click on a lit hole remembered as a click on a video's controls, and the clicked window taken as the last
// used one in Follow the mouse.
#include "hub/Controller.h"

#include "blackout/LauncherPanel.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "overlay/Overlay.h"
#include "settings/AppWindows.h"
#include "video/VideoDetection.h"

namespace nokto {

void Controller::handleGlobalClick(Point point) {
    if (!isBlackShown() || appWindows().customPickerShown())
        return;
    if (overlay)
        overlay->settlePendingClicks();
    // The click may have moved the text focus of the app it reached.
    invalidateBrowserFocus();
    const WallTime now = m_platform.clock.now();
    if (blackout.customRunning)
        return;

    const auto regions = screenEdges().litRegions();
    const bool screenshotLit = std::any_of(regions.begin(), regions.end(), [](const LitEdgeRegion& r) {
        return r.key.rfind("screenshot:", 0) == 0;
    });
    const Seconds uptime = m_platform.clock.uptime();
    if (blackout.captureStart && uptime < blackout.captureUntil && uptime - *blackout.captureStart < 30 &&
        *blackout.captureStart > blackout.shownAt + 0.5 && !screenshotLit) {
        holdSpots(now); // the click belongs to the screenshot capture
        return;
    }
    if (screenEdges().refreshState(now, point)) {
        if (focusExitsLive())
            holdSpots(now);
        return;
    }
    sceneTransaction(false, true, false, [this, point, now] {
        checkHUDWindows();
        const std::vector<Rect> frames = sceneCoveredFrames();
        const double H = firstScreenHeight(m_platform.screens.screens());
        const bool panel =
            launcherPanelAt(sceneVisibleWindows(), frames, m_platform.workspace.ownPid(), point, H).has_value();
        if (!noteVideoControlClick(point) && !panel) {
            const Defaults& d = m_platform.defaults;
            if (settings::spotlight.read(d)) {
                noteClickedWindow(point);
                if (followOnClick(d))
                    followClick(point, "Follow: click reached window");
            }
            videoDetection().handleBrowserBarClick(point);
            return;
        }
        if (focusExitsLive())
            holdSpots(now);
    });
}

bool Controller::noteVideoControlClick(Point point) {
    const auto lit = litWindowAt(point);
    if (!lit)
        return false;
    const WallTime now = m_platform.clock.now();
    follow.lastVideoControlClickAt = now;
    follow.lastVideoControlWindow = std::make_pair(lit->id, lit->pid);
    if (!focusExitsLive())
        blackout.videoControlGraceUntil = m_platform.clock.uptime() + 0.45;
    return true;
}

void Controller::noteClickedWindow(Point point) {
    if (!isBlackShown() || !focusExitsLive() || blackout.customRunning || blackout.workFocus.on ||
        !settings::spotlight.read(m_platform.defaults))
        return;
    const WallTime now = m_platform.clock.now();
    if (screenEdges().updateDockHold(point) || screenEdges().refreshState(now, point) || pointOnSystemCanvas(point))
        return;
    const auto covered = sceneCoveredScreens();
    if (std::none_of(covered.begin(), covered.end(), [&](const ScreenInfo& s) { return s.frame.contains(point); }))
        return;
    withWindowScene([this, point] { lastUsedWindow(point); });
}

} // namespace nokto
