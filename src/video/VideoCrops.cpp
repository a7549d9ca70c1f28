/*
 * Answers lighting questions from the search results the hub has stored, without searching itself.
 * The crop query picks the result for one window and cuts it to that window's bounds; the player
 * test and the list of lit parts build on that crop. The hub is held as a raw pointer beside a
 * weak lifetime flag, so connect must come first, and the public queries answer empty or false
 * once the hub is gone.
 */
#include "video/VideoCrops.h"

#include "common/SettingsReaders.h"
#include "video/KeptWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

bool listed(const std::vector<WindowInfo>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
}

} // namespace

// A result that fills the window is dropped for a player but kept for a video element. With bounds
// (0, 0, 800, 600), a 900 x 400 rectangle at (100, 50) comes back as 700 x 400 at the same corner.
std::optional<WindowRect> clampVideoRect(const std::optional<WindowRect>& rect, bool isVideo, const WindowRect& bounds) {
    if (!rect || !rect->isFinite() || !(rect->width > 0) || !(rect->height > 0))
        return std::nullopt;
    const std::optional<WindowRect> inside = finiteIntersection(*rect, bounds);
    if (!inside || (*inside == bounds && !isVideo))
        return std::nullopt;
    return inside;
}

void VideoCrops::connect(VideoHub& hub) {
    m_hub = &hub;
    m_hubAlive = hub.lifetime();
}

bool VideoCrops::hubAlive() const {
    auto alive = m_hubAlive.lock();
    return m_hub && alive && *alive;
}

std::optional<WindowRect> VideoCrops::videoCropRect(const WindowInfo& w) const {
    if (!hubAlive())
        return std::nullopt;
    VideoHub& hub = *m_hub;
    const Defaults& defaults = hub.platform().defaults;
    if (!effectiveVideoOnly(defaults) || effectiveStreamLayout(defaults) == "whole")
        return std::nullopt;
    const std::optional<WindowInfo>& kept = hub.keptWindow();
    std::optional<VideoFinder::Found> found;
    // The kept window's own state decides, even when it is also in the always-lit list; another
    // window needs both a place in that list and an entry in the extra videos.
    if (kept && kept->id == w.id) {
        if (hub.keptDarkWindow() == w.id || hub.keptVideoPageLit())
            return std::nullopt;
        found = hub.keptVideo();
    } else if (listed(hub.alwaysLitWindows(), w.id)) {
        const std::map<std::uint32_t, VideoFinder::Found>& extras = hub.extraVideos();
        if (auto extra = extras.find(w.id); extra != extras.end())
            found = extra->second;
    }
    if (!found)
        return std::nullopt;
    // A page result gives no crop, even when its frame is smaller than the window; a player result
    // still gets one unless the clamp refuses it.
    const bool page = found->step == VideoFinder::Step::page;
    return clampVideoRect(page ? std::nullopt : std::optional(found->frame), found->step == VideoFinder::Step::video,
                          w.bounds);
}

bool VideoCrops::isPlayerWindow(const WindowInfo& w) const {
    if (!hubAlive())
        return false;
    VideoHub& hub = *m_hub;
    const std::optional<WindowInfo>& kept = hub.keptWindow();
    // A window kept as a floating player counts without a crop. The test reads the end of the
    // hub's reason text, so rewording that text would break this match and the one in
    // keptWindowStaysLit.
    if (kept && kept->id == w.id && hub.keptDarkWindow() != w.id && hub.keptReason().ends_with("floating player"))
        return true;
    return videoCropRect(w).has_value() || listed(hub.floatingPlayerWindows(), w.id);
}

bool VideoCrops::frontWindowTakesPlayerKeys() const {
    if (!hubAlive())
        return false;
    VideoHub& hub = *m_hub;
    const Platform& platform = hub.platform();
    const auto front = platform.workspace.frontmostApp();
    if (!front)
        return false;
    // A return inside the callback leaves only the callback, so this stays false unless the tests
    // in there pass.
    bool takes = false;
    hub.withWindowSceneUnmaintained([&] {
        const std::shared_ptr<const Windows::Snapshot>& snapshot = hub.scene().geometrySnapshot;
        if (!snapshot)
            return;
        // Ordinary windows and floating players, front to back.
        std::vector<WindowInfo> order;
        for (const WindowInfo& w : snapshot->occluders)
            if (listed(snapshot->windows, w.id) || listed(snapshot->floatingPlayers, w.id))
                order.push_back(w);
        const auto w = hub.frontWindowOnCoveredScreen(front->pid, order);
        if (!w || !isPlayerWindow(*w) || hub.scene().spot.count(w->id))
            return;
        const WallTime now = platform.clock.now();
        takes = !hub.isBrowserApp(front->pid) || focusReadOffText(hub.browserFocus(), front->pid, now);
    });
    return takes;
}

// The kept window's video stays lit while its media plays, or for 10 s after it stopped when clicks move the
// light; never while a missed walk is being counted.
bool VideoCrops::keptStaysLit(const WindowInfo& kept) const {
    // Uses the hub without a lifetime test, so the caller must have checked hubAlive first.
    VideoHub& hub = *m_hub;
    if (hub.keptDarkWindow() == kept.id || hub.keptVideoMissing())
        return false;
    const std::optional<WallTime> stoppedAt = hub.keptMediaStoppedAt();
    // When clicks move the light and the media stopped at 100 s, the window is still lit at 109 s
    // but not at 110 s. With no recorded stop it stays lit.
    return hub.mediaNow().appPIDs.count(kept.pid) > 0 || !followOnClick(hub.platform().defaults) || !stoppedAt ||
           hub.platform().clock.now() - *stoppedAt < 10;
}

std::vector<std::pair<WindowInfo, Rect>> VideoCrops::keptWindowStaysLit() const {
    std::vector<std::pair<WindowInfo, Rect>> parts;
    if (!hubAlive())
        return parts;
    VideoHub& hub = *m_hub;
    const std::vector<ScreenInfo> screens = hub.platform().screens.screens();
    const double H = screens.empty() ? 0 : screens.front().frame.height;
    const auto firstStreamPart = [&](const WindowInfo& w) -> std::optional<Rect> {
        const std::optional<WindowRect> crop = videoCropRect(w);
        if (!crop)
            return std::nullopt;
        // Only the first lit part stands for a window, even when there are several; without a crop
        // or a part the window is left out.
        const std::vector<WindowRect> lit = hub.streamLitParts(w, crop);
        if (lit.empty())
            return std::nullopt;
        return toScreen(lit.front(), H);
    };
    const std::optional<WindowInfo>& kept = hub.keptWindow();
    if (kept && keptStaysLit(*kept)) {
        if (hub.keptReason().ends_with("floating player"))
            parts.emplace_back(*kept, toScreen(kept->bounds, H));
        else if (auto part = firstStreamPart(*kept))
            parts.emplace_back(*kept, *part);
    }
    for (const WindowInfo& w : hub.alwaysLitWindows())
        if (auto part = firstStreamPart(w))
            parts.emplace_back(w, *part);
    for (const WindowInfo& w : hub.floatingPlayerWindows())
        parts.emplace_back(w, toScreen(w.bounds, H));
    return parts;
}

} // namespace nokto
