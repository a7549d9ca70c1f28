// The media lighting rules: what of a video window stays lit by the stream layout (the whole window, the
// video and its chat column, or the video alone, trimmed of black bars and kept clear of the window's
// edges), which always-lit windows show only their video, one playing window per process for the
// all-media rule, the floating video players, and which apps are browsers.
#include "hub/Controller.h"

#include "video/BrowserIdentity.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "scene/ScreenCoverage.h"
#include "video/KeptWindowGeometry.h"
#include "lighting/VideoFrames.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nokto {


namespace {

// Compares in screen coordinates, so a window's bounds have to go through toScreen before they are
// passed in.
bool intersectsAny(const Rect& r, const std::vector<ScreenInfo>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.intersects(r); });
}

} // namespace

// Returns the rectangles of the window that stay lit. An empty list lights none of it, while a
// list holding just the bounds lights all of it. The video is clipped to the window, trimmed,
// inset and then passed through the layout setting, each step starting from the result of the one
// before.
std::vector<WindowRect> Controller::streamLitParts(const WindowInfo& window, const std::optional<WindowRect>& video) {
    const LightingState& L = lighting;
    const bool videoOnly = effectiveVideoOnly(m_platform.defaults);
    const WindowRect bounds = window.bounds;
    // An all-zero video rectangle is a value of its own and differs from a missing one: it gives
    // no lit part at all, where a missing video lights the whole window.
    if (videoOnly && video && *video == WindowRect{})
        return {};
    if (!videoOnly || !video)
        return {bounds};
    // When video and window share no usable area, the whole window is lit rather than nothing.
    auto clipped = finiteIntersection(*video, bounds);
    if (!clipped)
        return {bounds};
    WindowRect r = *clipped;

    // The kept window's finding lives in L.video and those of the other windows in extraVideos
    // under their number, so the place to look depends on which window this is.
    const bool isKept = L.kept && L.kept->id == window.id;
    const VideoFinder::Found* found = nullptr;
    if (isKept && L.video)
        found = &*L.video;
    else if (!isKept)
        if (auto it = L.extraVideos.find(window.id); it != L.extraVideos.end())
            found = &it->second;
    // Without a finding, or without a raw frame in it, the clipped rectangle stands in for the raw
    // one.
    const WindowRect raw = found && found->rawFrame ? *found->rawFrame : r;
    const bool pageLit = isKept && L.videoPageLit;

    VideoBarTrimmer* trimmer = videoDetection().barTrimmer();
    if (!pageLit && trimmer) {
        // The trimmed frame is intersected with the current rectangle and then with the window, so
        // trimming can only shrink the lit part. If either intersection is empty, the rectangle
        // stays as it was.
        const WindowRect t = litVideoFrame(*trimmer, window.id, r, raw, bounds, m_platform.clock.uptime(), TrimThread::main);
        if (auto i = intersection(t, r))
            if (auto j = finiteIntersection(*i, bounds))
                r = *j;
    }
    // Kept 1 pt clear of the window's edges (2 pt where it touches them), on whole points.
    if (!pageLit && r != bounds && r.width > 160 && r.height > 160) {
        // Worked example: in a window spanning x 0 to 1000, a video spanning 0 to 800.5 touches
        // the left edge, so left is 2 and x0 is 2. The right gap of 199.5 gives an inset of 1, and
        // x1 is 799.5 rounded down to 799. Rounding goes inwards on both sides.
        const double left = r.minX() - bounds.minX() <= 2 ? 2 : 1;
        const double right = bounds.maxX() - r.maxX() <= 2 ? 2 : 1;
        const double top = r.minY() - bounds.minY() <= 2 ? 2 : 1;
        const double bottom = bounds.maxY() - r.maxY() <= 2 ? 2 : 1;
        const double x0 = std::ceil(r.minX() + left);
        const double x1 = std::floor(r.maxX() - right);
        // Both axes are measured before r is assigned, so the inset applies to width and height
        // together or not at all.
        if (x1 - x0 >= 150) {
            const double y0 = std::ceil(r.minY() + top);
            const double h = std::floor(r.maxY() - bottom) - y0;
            if (h >= 150)
                r = {x0, y0, x1 - x0, h};
        }
    }
    // Two layout names are handled here; any other value falls through to the video alone.
    const std::string layout = effectiveStreamLayout(m_platform.defaults);
    if (layout == "whole")
        return {bounds};
    // The chat column is added only when one is recorded for this window, and it is clipped to the
    // window as well. The video stays first in the list.
    if (layout == "videoChat") {
        std::vector<WindowRect> out{r};
        if (auto chat = L.chats.find(window.id); chat != L.chats.end())
            if (auto c = finiteIntersection(chat->second, bounds))
                out.push_back(*c);
        return out;
    }
    return {r};
}

// Filters the always-lit windows down to those of media processes on layer 0. The kept window,
// pinned windows and windows of apps on the always-lit list are left out.
std::vector<WindowInfo> Controller::mediaVideoWindows() {
    const LightingState& L = lighting;
    const Defaults& d = m_platform.defaults;
    if (!settings::allMedia.read(d) || !effectiveVideoOnly(d) || !m_platform.accessibility.isEnabled())
        return {};
    const auto apps = settings::alwaysLitApps.read(d);
    const std::set<std::uint32_t> pins = keep.pins->ids();
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : L.alwaysLitNow) {
        if (w.layer != 0 || (L.kept && L.kept->id == w.id) || !L.mediaNow.appPIDs.count(w.pid) || pins.count(w.id))
            continue;
        const auto app = m_platform.workspace.app(w.pid);
        // An app that is not found or has no bundle identifier cannot match the list, so its
        // window stays in the result.
        if (app && !app->bundleId.empty() && apps.count(app->bundleId))
            continue;
        out.push_back(w);
    }
    return out;
}

// Picks at most one window for each media process other than the kept window's own.
std::vector<WindowInfo> Controller::allMediaWindows() {
    LightingState& L = lighting;
    const Defaults& d = m_platform.defaults;
    if (!settings::allMedia.read(d))
        return {};
    // Zero or less means no time limit. With 30 minutes set, the list becomes empty once 1800
    // seconds have passed without input.
    const std::int64_t m = settings::mediaAwakeMinutes.read(d);
    if (m > 0 && secondsSinceInput() >= static_cast<double>(m) * 60)
        return {};
    // The process loop below reads the kept window's pid, so this check has to come first.
    if (!L.kept)
        return {};
    const double H = firstScreenHeight(m_platform.screens.screens());
    const auto covered = sceneCoveredScreens();
    std::vector<WindowInfo> candidates;
    for (const WindowInfo& w : sceneWindows())
        if (w.bounds.width >= 300 && w.bounds.height >= 170 && intersectsAny(toScreen(w.bounds, H), covered))
            candidates.push_back(w);
    // Preferences of processes that no longer play media are dropped here, so a later process with
    // the same number does not inherit them.
    std::erase_if(L.preferredMediaWindowByPID, [&](const auto& e) { return !L.mediaNow.appPIDs.count(e.first); });
    std::set<std::uint32_t> darkIDs;
    // A darkened window stays excluded while its process is in the media set. The exception is
    // recognised by the exact wording of the reason, so that text must match where it is recorded:
    // once such a process plays audio, its window may be chosen again.
    for (const auto& [id, dark] : L.darkMediaWindows)
        if (L.mediaNow.appPIDs.count(dark.pid) &&
            !(dark.why == "no video is visible and no audio is playing" && L.mediaNow.audioPIDs.count(dark.pid)))
            darkIDs.insert(id);
    std::vector<WindowInfo> out;
    for (std::int32_t p : L.mediaNow.appPIDs) { // a std::set walks in ascending order
        if (p == L.kept->pid)
            continue;
        const WindowInfo* chosen = nullptr;
        // The preferred window wins if it is not dark and is still a candidate. Number and process
        // must both match, since a window number can pass to another process.
        if (auto pref = L.preferredMediaWindowByPID.find(p); pref != L.preferredMediaWindowByPID.end() &&
                                                             !darkIDs.count(pref->second))
            for (const WindowInfo& c : candidates)
                if (c.id == pref->second && c.pid == p) {
                    chosen = &c;
                    break;
                }
        // Otherwise the first candidate of the process that is not dark is taken, in the order
        // sceneWindows gives.
        if (!chosen)
            for (const WindowInfo& c : candidates)
                if (c.pid == p && !darkIDs.count(c.id)) {
                    chosen = &c;
                    break;
                }
        if (chosen)
            out.push_back(*chosen);
    }
    return out;
}

std::vector<WindowInfo> Controller::floatingPlayerWindows() {
    const LightingState& L = lighting;
    const Defaults& d = m_platform.defaults;
    if (!settings::allFloating.read(d))
        return {};
    const std::int64_t m = settings::mediaAwakeMinutes.read(d);
    if (m > 0 && secondsSinceInput() >= static_cast<double>(m) * 60)
        return {};
    if (!scene.geometrySnapshot)
        return {};
    const auto screens = m_platform.screens.screens();
    const double H = firstScreenHeight(screens);
    const auto covered = sceneCoveredScreens();
    std::vector<WindowInfo> out;
    // Works from the geometry snapshot's occluders and takes windows above the normal layer that
    // measure at least 160 by 90.
    for (const WindowInfo& w : scene.geometrySnapshot->occluders) {
        if (w.layer <= 0 || w.bounds.width < 160 || w.bounds.height < 90)
            continue;
        // Only the sizes are compared, each within 2 pt, so a window as large as a screen is left
        // out wherever it stands.
        const bool screenSized = std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
            return std::fabs(s.frame.width - w.bounds.width) < 2 && std::fabs(s.frame.height - w.bounds.height) < 2;
        });
        if (screenSized || (L.kept && L.kept->id == w.id))
            continue;
        const auto app = m_platform.workspace.app(w.pid);
        // The macOS Picture in Picture agent is accepted by its bundle identifier, even when its
        // process is not in the media set.
        const bool pip = app && app->bundleId == "com.apple.PIPAgent";
        if (!L.mediaNow.appPIDs.count(w.pid) && !pip)
            continue;
        if (intersectsAny(toScreen(w.bounds, H), covered))
            out.push_back(w);
    }
    return out;
}

bool Controller::isBrowserApp(std::int32_t pid) { return isBrowserPID(m_platform.workspace, pid); }

} // namespace nokto
