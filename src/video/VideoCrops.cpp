#include "video/VideoCrops.h"

#include "hub/Controller.h"
#include "common/SettingsReaders.h"
#include "lighting/KeptWindowGeometry.h"
#include "modes/PointerPanels.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

bool listed(const std::vector<WindowInfo>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
}

} // namespace

std::optional<WindowRect> clampVideoRect(const std::optional<WindowRect>& rect, bool isVideo, const WindowRect& bounds) {
    if (!rect || !rect->isFinite() || !(rect->width > 0) || !(rect->height > 0))
        return std::nullopt;
    const std::optional<WindowRect> inside = finiteIntersection(*rect, bounds);
    if (!inside || (*inside == bounds && !isVideo))
        return std::nullopt;
    return inside;
}

void VideoCrops::connect(Controller& controller) {
    m_controller = &controller;
    m_hubAlive = controller.lifetime();
}

bool VideoCrops::hubAlive() const {
    auto alive = m_hubAlive.lock();
    return m_controller && alive && *alive;
}

std::optional<WindowRect> VideoCrops::videoCropRect(const WindowInfo& w) const {
    if (!hubAlive())
        return std::nullopt;
    const Controller& c = *m_controller;
    const Defaults& defaults = c.platform().defaults;
    if (!effectiveVideoOnly(defaults) || effectiveStreamLayout(defaults) == "whole")
        return std::nullopt;
    const LightingState& L = c.lighting;
    std::optional<VideoFinder::Found> found;
    if (L.kept && L.kept->id == w.id) {
        if ((L.keptDark && L.keptDark->id == w.id) || L.videoPageLit)
            return std::nullopt;
        found = L.video;
    } else if (listed(L.alwaysLitNow, w.id)) {
        if (auto extra = L.extraVideos.find(w.id); extra != L.extraVideos.end())
            found = extra->second;
    }
    if (!found)
        return std::nullopt;
    const bool page = found->step == VideoFinder::Step::page;
    return clampVideoRect(page ? std::nullopt : std::optional(found->frame), found->step == VideoFinder::Step::video,
                          w.bounds);
}

bool VideoCrops::isPlayerWindow(const WindowInfo& w) const {
    if (!hubAlive())
        return false;
    Controller& c = *m_controller;
    const LightingState& L = c.lighting;
    if (L.kept && L.kept->id == w.id && !(L.keptDark && L.keptDark->id == w.id) &&
        L.keptReason.ends_with("floating player"))
        return true;
    return videoCropRect(w).has_value() || listed(c.floatingPlayerWindows(), w.id);
}

bool VideoCrops::frontWindowTakesPlayerKeys() const {
    if (!hubAlive())
        return false;
    Controller& c = *m_controller;
    const Platform& platform = c.platform();
    const auto front = platform.workspace.frontmostApp();
    if (!front)
        return false;
    bool takes = false;
    c.withWindowSceneUnmaintained([&] {
        const std::shared_ptr<const Windows::Snapshot>& snapshot = c.scene.geometrySnapshot;
        if (!snapshot)
            return;
        // Ordinary windows and floating players, front to back.
        std::vector<WindowInfo> order;
        for (const WindowInfo& w : snapshot->occluders)
            if (listed(snapshot->windows, w.id) || listed(snapshot->floatingPlayers, w.id))
                order.push_back(w);
        const auto w = frontWindowOfProcess(front->pid, order, c.sceneCoveredFrames(),
                                            firstScreenHeight(platform.screens.screens()));
        if (!w || !isPlayerWindow(*w) || c.scene.spot.count(w->id))
            return;
        const WallTime now = platform.clock.now();
        takes = !c.isBrowserApp(front->pid) || focusReadOffText(c.videoState.stillFocus, front->pid, now);
    });
    return takes;
}

// The kept window's video stays lit while its media plays, or for 10 s after it stopped when clicks move the
// light; never while a missed walk is being counted.
bool VideoCrops::keptStaysLit(const WindowInfo& kept) const {
    const Controller& c = *m_controller;
    const LightingState& L = c.lighting;
    if ((L.keptDark && L.keptDark->id == kept.id) || L.videoMissing)
        return false;
    return L.mediaNow.appPIDs.count(kept.pid) > 0 || !followOnClick(c.platform().defaults) || !L.keptMediaStoppedAt ||
           c.platform().clock.now() - *L.keptMediaStoppedAt < 10;
}

std::vector<std::pair<WindowInfo, Rect>> VideoCrops::keptWindowStaysLit() const {
    std::vector<std::pair<WindowInfo, Rect>> parts;
    if (!hubAlive())
        return parts;
    Controller& c = *m_controller;
    const LightingState& L = c.lighting;
    const std::vector<ScreenInfo> screens = c.platform().screens.screens();
    const double H = screens.empty() ? 0 : screens.front().frame.height;
    const auto firstStreamPart = [&](const WindowInfo& w) -> std::optional<Rect> {
        const std::optional<WindowRect> crop = videoCropRect(w);
        if (!crop)
            return std::nullopt;
        const std::vector<WindowRect> lit = c.streamLitParts(w, crop);
        if (lit.empty())
            return std::nullopt;
        return toScreen(lit.front(), H);
    };
    if (L.kept && keptStaysLit(*L.kept)) {
        if (L.keptReason.ends_with("floating player"))
            parts.emplace_back(*L.kept, toScreen(L.kept->bounds, H));
        else if (auto part = firstStreamPart(*L.kept))
            parts.emplace_back(*L.kept, *part);
    }
    for (const WindowInfo& w : L.alwaysLitNow)
        if (auto part = firstStreamPart(w))
            parts.emplace_back(w, *part);
    for (const WindowInfo& w : c.floatingPlayerWindows())
        parts.emplace_back(w, toScreen(w.bounds, H));
    return parts;
}

} // namespace nokto
