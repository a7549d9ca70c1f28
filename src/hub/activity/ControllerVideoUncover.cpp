// Two upkeep tasks around the kept media window while the screens are black: a browser window that
// navigates lets go of the kept video when its page left the video or its app went silent, and gets a short
// lit grace; and the kept video is kept uncovered by raising its window above the other apps' windows that
// cover it.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/UncoveredPieces.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "scene/Windows.h"
#include "settings/AppWindows.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr double navigationGraceSeconds = 4.5;

// ["A", "B"]
std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "\"" : ", \"") + name + "\"";
    return "[" + out + "]";
}

double area(const WindowRect& r) { return r.isEmpty() ? 0 : r.width * r.height; }

// The share of the rectangle that the union of the others covers.
double coveredShare(const std::vector<WindowRect>& others, const WindowRect& rect) {
    if (area(rect) <= 0)
        return 0;
    double open = 0;
    for (const WindowRect& piece : uncoveredPieces(others, rect))
        open += area(piece);
    return std::clamp(1 - open / area(rect), 0.0, 1.0);
}

} // namespace

bool Controller::navigatedWindowCounts(const WindowInfo& window, bool isKept) {
    if (isKept)
        return true;
    const bool liveSpot = scene.spot.count(window.id) && !scene.closing.count(window.id);
    const double H = firstScreenHeight(m_platform.screens.screens());
    const bool pointed = toScreen(window.bounds, H).contains(m_platform.input.pointerLocation());
    std::optional<std::uint32_t> firstBig;
    for (const WindowInfo& w : sceneSelectableWindows())
        if (w.pid == window.pid && w.layer == 0 && w.bounds.width >= 300 && w.bounds.height >= 170) {
            firstBig = w.id;
            break;
        }
    if (!(liveSpot || pointed || firstBig == window.id))
        return false;

    // Only a window the user can see much of: a quarter or more covered by windows in front of it.
    const std::int32_t own = m_platform.workspace.ownPid();
    const std::vector<WindowInfo> visible = sceneVisibleWindows();
    const auto at = std::find_if(visible.begin(), visible.end(), [&](const WindowInfo& w) { return w.id == window.id; });
    if (at == visible.end())
        return true;
    std::vector<WindowRect> inFront;
    for (auto it = visible.begin(); it != at; ++it)
        if (it->pid != own && it->bounds.intersects(window.bounds) && !(it->pid == window.pid && it->bounds.height < 90))
            inFront.push_back(it->bounds);
    return coveredShare(inFront, window.bounds) >= 0.25;
}

bool Controller::releaseKeptOnNavigation(const WindowInfo& window, bool startPage, bool appSilent) {
    LightingState& L = lighting;
    const bool dark = L.keptDark && L.keptDark->id == window.id;
    if (L.video && !L.videoPageLit && !dark && !startPage && !appSilent) {
        // Another video page of the same window: look for its video again, nothing else.
        if (!keep.videoMissing) {
            keep.videoScannedAt = distantPast;
            keep.videoWalks = 0;
            keep.geometryNeedsVideoScan = true;
        }
        return false;
    }
    keep.videoMissing.reset();
    if (startPage || appSilent) {
        L.video.reset();
        keep.videoNotFound = startPage ? !appSilent : true;
        L.videoPageLit = false;
    }
    if (appSilent) {
        videoDetection().moveCenteredBack();
        const std::optional<WindowInfo> old = L.kept;
        L.kept.reset();
        dropStaleVideo(old);
        L.keptDark.reset();
        L.keptPendingVideoID.reset();
        L.keptMediaStoppedAt.reset();
        L.keptReason = "none";
        L.chats.erase(window.id);
        logLine(window.owner + ": exited video navigation; released media crop");
    }
    keep.videoScannedAt = distantPast;
    keep.videoWalks = 0;
    keep.geometryNeedsVideoScan = true;
    return true;
}

void Controller::exitVideoNavigation(std::uint32_t windowID, bool startPage, bool appSilent, WallTime at,
                                     bool keptStopped) {
    const std::vector<WindowInfo> selectable = sceneSelectableWindows();
    const auto found =
        std::find_if(selectable.begin(), selectable.end(), [&](const WindowInfo& w) { return w.id == windowID; });
    if (found == selectable.end() || !windowTouchesScreens(*found, sceneCoveredScreens()))
        return;
    const WindowInfo window = *found;
    const bool isKept = lighting.kept && lighting.kept->id == windowID;
    const bool liveSpot = scene.spot.count(windowID) && !scene.closing.count(windowID);
    if (!navigatedWindowCounts(window, isKept))
        return;

    lighting.darkMediaWindows.erase(windowID);
    if (VideoBarTrimmer* trimmer = videoDetection().barTrimmer())
        trimmer->forget(windowID);
    if (isKept && !releaseKeptOnNavigation(window, startPage, appSilent))
        return;

    if (!liveSpot || (isKept && (startPage || appSilent)) || blackout.workFocus.away || blackout.customRunning) {
        modes().restoreModeLighting({window, keptStopped ? "exited video" : "online navigation", navigationGraceSeconds});
        return;
    }
    SpotEntry& entry = scene.spot[windowID];
    entry.w = window;
    entry.at = std::max(entry.at, at);
}

// Our own ordinary windows (the settings window) go behind the video, unless the user is working in them:
// while the program is the active application, or while a focus mode's exits are live. Only the active
// application has a key window, so none of the windows sent back is the one the user types in.
void Controller::sendOwnWindowsBehindVideo(const WindowRect& target) {
    const auto front = m_platform.workspace.frontmostApp();
    if (focusExitsLive() || (front && front->pid == m_platform.workspace.ownPid()))
        return;
    const Rect onScreen = toScreen(target, firstScreenHeight(m_platform.screens.screens()));
    for (const OwnWindow& own : appWindows().ownWindows()) {
        if (own.isStatusItem || !own.visible || own.level != WindowLayers::normal || !own.frame.intersects(onScreen) ||
            blackOverlay().ownsWindow(own.number))
            continue;
        if (m_platform.windowList.restackBelow(own.number) == 0)
            logLine("over the video: our window \"" + own.title + "\" sent behind it");
    }
}

std::vector<WindowInfo> Controller::windowsOverKept(const std::vector<WindowInfo>& order, const WindowRect& target,
                                                    bool skipActive) {
    std::vector<WindowInfo> over;
    const std::int32_t own = m_platform.workspace.ownPid();
    for (const WindowInfo& w : order) {
        if (w.id == lighting.kept->id)
            return over;
        if (!w.bounds.intersects(target) || w.pid == own || blackOverlay().ownsWindow(w.id))
            continue;
        if (skipActive && lighting.active && lighting.active->id == w.id)
            continue;
        if (!modes().isCompanionWindow(w, *lighting.kept))
            over.push_back(w);
    }
    return {}; // the kept window is not in this order: nothing is known to be over it
}

void Controller::sendPanelsBehindVideo() {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { sendPanelsBehindVideo(); });
        return;
    }
    const LightingState& L = lighting;
    if (!L.kept || blackout.workFocus.on || blackout.customRunning || (L.keptDark && L.keptDark->id == L.kept->id) ||
        L.keptPendingVideoID || !scene.geometrySnapshot)
        return;
    const WindowRect target = L.video ? L.video->frame : L.kept->bounds;
    sendOwnWindowsBehindVideo(target);
    const std::vector<WindowInfo> over = windowsOverKept(scene.geometrySnapshot->occluders, target, true);
    if (over.empty())
        return;

    const int code = m_platform.windowList.restackAbove(L.kept->id);
    if (code == WindowList::restackUnsupported)
        return;
    std::vector<WindowInfo> stillOver;
    const Value list = m_platform.windowList.onScreenWindows();
    if (const Value::Array* records = list.asArray())
        stillOver = windowsOverKept(Windows::readSnapshot(windowsContext(), *records, std::nullopt).occluders, target,
                                    false);

    std::vector<std::string> coverNames;
    for (const WindowInfo& w : over)
        coverNames.push_back(w.owner);
    std::string remaining;
    for (const WindowInfo& w : stillOver)
        remaining += (remaining.empty() ? "" : ", ") + w.owner;
    logLine("over the video: " + quotedList(coverNames) + "; raised " + L.kept->owner + " (" +
            (code == 0 ? std::string("ok") : "AX error " + std::to_string(code)) + "); still over it: " +
            (remaining.empty() ? std::string("nothing") : remaining));
}

} // namespace nokto
