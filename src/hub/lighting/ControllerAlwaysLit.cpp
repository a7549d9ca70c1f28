// Always lit now: pinned windows, windows of always-lit apps and the media windows the user asked for,
// whatever the mode decides; and the windows the kept-window pill may stand for.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "scene/ScreenCoverage.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>

namespace nokto {

namespace {

// Gives an empty string when no running app has this pid. The callers test for that before looking
// in the set, so an unknown app never matches an always-lit entry.
std::string bundleOf(const Workspace& workspace, std::int32_t pid) {
    const auto app = workspace.app(pid);
    return app ? app->bundleId : std::string();
}

// The height handed to toScreen to turn window bounds into screen coordinates; 0 when there is no
// screen.
double firstHeight(const Screens& screens) {
    const auto all = screens.screens();
    return all.empty() ? 0 : all.front().frame.height;
}

} // namespace

// Gathers pins first, then windows of always-lit apps, then media. The order matters for the cut
// to twelve below.
std::vector<WindowInfo> Controller::refreshAlwaysLitNow() {
    const Defaults& d = m_platform.defaults;
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(d);
    // Past the time limit nothing stays lit, not even a pin. A setting of 30 ends it after 1800 s
    // without input; a value below 1 means no limit here.
    if (minutes >= 1 && secondsSinceInput() >= double(minutes) * 60)
        return {};
    const auto apps = settings::alwaysLitApps.read(d);
    const std::set<std::uint32_t> pins = keep.pins ? keep.pins->ids() : std::set<std::uint32_t>{};
    // Floating players take precedence: the other media windows are asked for only when there is
    // no floating one.
    std::vector<WindowInfo> media = floatingPlayerWindows();
    if (media.empty())
        media = allMediaWindows();
    if (apps.empty() && pins.empty() && media.empty())
        return {};
    const auto covered = sceneCoveredScreens();

    std::vector<WindowInfo> list;
    // Pins are looked up among the snapshot's occluders, so without a snapshot none is added. A
    // pin whose window is not there or touches no covered screen is passed over.
    if (scene.geometrySnapshot)
        for (std::uint32_t id : pins) {
            const auto& occluders = scene.geometrySnapshot->occluders;
            const auto it = std::find_if(occluders.begin(), occluders.end(),
                                         [&](const WindowInfo& w) { return w.id == id; });
            if (it != occluders.end() && windowTouchesScreens(*it, covered))
                list.push_back(*it);
        }
    if (!apps.empty())
        for (const WindowInfo& w : sceneWindows()) {
            // Pins were dealt with above; skipping them here keeps a pinned window of an
            // always-lit app from being listed twice.
            if (pins.count(w.id))
                continue;
            const std::string bundle = bundleOf(m_platform.workspace, w.pid);
            if (!bundle.empty() && apps.count(bundle) && windowTouchesScreens(w, covered))
                list.push_back(w);
        }
    // The cut comes before media is added, so media windows are never dropped by it and may take
    // the list past twelve. With 5 pins and 10 app windows, the last three app windows go.
    if (list.size() > 12)
        list.resize(12);
    for (const WindowInfo& w : media)
        if (std::none_of(list.begin(), list.end(), [&](const WindowInfo& x) { return x.id == w.id; }))
            list.push_back(w);
    // Done last so that a refusal holds for pins, app windows and media alike.
    std::erase_if(list, [&](const WindowInfo& w) { return isKeepRefused(w); });
    return list;
}

// The order of the result is the kept window, then the always-lit ones, then the active one.
// Nothing is offered while the black is hidden or see-through, the screen locked or the displays
// asleep.
std::vector<std::pair<WindowInfo, Rect>> Controller::keptPillCandidates() {
    const LightingState& L = lighting;
    if (!blackOverlay().isShown() || blackOverlay().seeThrough() || blackout.screenLocked ||
        blackout.displaysAsleep)
        return {};
    const auto apps = settings::alwaysLitApps.read(m_platform.defaults);
    const std::set<std::uint32_t> pins = keep.pins ? keep.pins->ids() : std::set<std::uint32_t>{};
    // Windows lit by a pin or by an always-lit app get no pill, which leaves those lit for other
    // reasons.
    const auto chosenByUser = [&](const WindowInfo& w) {
        if (pins.count(w.id))
            return true;
        const std::string bundle = bundleOf(m_platform.workspace, w.pid);
        return !bundle.empty() && apps.count(bundle) > 0;
    };
    const double h = firstHeight(m_platform.screens);
    // The rectangle is the first lit part of the window, or its whole bounds when there are no
    // parts, in screen coordinates.
    const auto litPart = [&](const WindowInfo& w, const std::optional<VideoFinder::Found>& video) {
        const auto parts = streamLitParts(w, video ? std::optional<WindowRect>(video->frame) : std::nullopt);
        return toScreen(parts.empty() ? w.bounds : parts.front(), h);
    };

    std::vector<std::pair<WindowInfo, Rect>> out;
    // A kept window that is marked dark at the moment is left out, since it shows nothing the pill
    // could stand for.
    if (L.kept && !(L.keptDark && L.keptDark->id == L.kept->id) && !chosenByUser(*L.kept) && !isKeepRefused(*L.kept))
        out.emplace_back(*L.kept, litPart(*L.kept, L.video));
    for (const WindowInfo& w : L.alwaysLitNow) {
        if ((L.kept && L.kept->id == w.id) || chosenByUser(w) || isKeepRefused(w))
            continue;
        const auto it = L.extraVideos.find(w.id);
        out.emplace_back(w, litPart(w, it == L.extraVideos.end() ? std::nullopt
                                                               : std::optional<VideoFinder::Found>(it->second)));
    }
    // The active window is offered with its full bounds; no video crop is applied to it.
    if (L.active && !(L.kept && L.kept->id == L.active->id) && !chosenByUser(*L.active) && !isKeepRefused(*L.active))
        out.emplace_back(*L.active, toScreen(L.active->bounds, h));
    return out;
}

} // namespace nokto
