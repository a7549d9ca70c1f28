// The results of a scan of the media windows lit beside the kept one, taken on the main thread: results
// of windows that left the list or moved are dropped, a video found in another window of the app switches
// the lit window there, and the counters, chat columns and videos of the others are stored.
#include "hub/Controller.h"

#include "common/Log.h"
#include "video/VideoDetection.h"

#include <algorithm>

namespace nokto {

namespace {

std::string wholeSize(const WindowRect& r) {
    return std::to_string(static_cast<long long>(r.width)) + "x" + std::to_string(static_cast<long long>(r.height));
}

template <class Map>
void setOrErase(Map& map, const typename Map::key_type& key, const Map& from) {
    if (const auto it = from.find(key); it != from.end())
        map[key] = it->second;
    else
        map.erase(key);
}

bool sameVideo(const std::optional<VideoFinder::Found>& a, const std::optional<VideoFinder::Found>& b) {
    if (!a || !b)
        return !a && !b;
    return a->step == b->step && a->frame == b->frame && a->overlayMasks == b->overlayMasks;
}

template <class Map>
auto found(const Map& map, std::uint32_t id) {
    const auto it = map.find(id);
    return it == map.end() ? std::optional<typename Map::mapped_type>() : std::optional(it->second);
}

} // namespace

void Controller::applyExtraVideoResults(const ExtraVideoRequest& request, const ExtraVideoOutcome& result) {
    if (request.session != blackout.session || !cropPolicyCurrent(request.cropGeneration))
        return;
    const std::vector<WindowInfo> listed = mediaVideoWindows();
    bool switched = false;
    bool changed = false;
    for (const WindowInfo& w : request.windows) {
        const bool stillListed = std::any_of(listed.begin(), listed.end(), [&](const WindowInfo& l) {
            return l.id == w.id && l.bounds == w.bounds;
        });
        const auto token = request.tokens.find(w.id);
        if (!stillListed || token == request.tokens.end() || !isTokenCurrent(token->second))
            continue; // moved or gone meanwhile: the next scan looks again
        if (applyExtraSwitch(result, w, request.tokens, request.startedAt)) {
            switched = true;
            continue;
        }
        changed = applyExtraWindowResult(result, w) || changed;
    }
    if (switched)
        litBesidesVideo();
    else if (changed)
        applyLitScene();
}

bool Controller::applyExtraSwitch(const ExtraVideoOutcome& result, const WindowInfo& w,
                                  const std::map<std::uint32_t, WindowGeometryRevision::Token>& tokens, WallTime now) {
    const auto sw = result.switches.find(w.pid);
    if (sw == result.switches.end())
        return false;
    const auto& [alt, video] = sw->second;
    const auto token = tokens.find(alt.id);
    if (token == tokens.end() || !isTokenCurrent(token->second))
        return false;
    logLine(w.owner + ": no video in front window " + std::to_string(w.id) + "; switching extra media window to " +
            std::to_string(alt.id) + " " + wholeSize(alt.bounds));
    lighting.preferredMediaWindowByPID[w.pid] = alt.id;
    lighting.extraVideos[alt.id] = video;
    keep.extraVideoScannedAt[alt.id] = now;
    keep.extraVideoWalks[alt.id] = 1;
    keep.extraVideoMissing.erase(alt.id);
    if (const auto chat = result.chats.find(alt.id); chat != result.chats.end())
        lighting.chats[alt.id] = chat->second;
    return true;
}

bool Controller::applyExtraWindowResult(const ExtraVideoOutcome& result, const WindowInfo& w) {
    LightingState& L = lighting;
    const std::optional<VideoFinder::Found> now = found(result.videos, w.id);
    const std::optional<VideoFinder::Found> before = found(L.extraVideos, w.id);
    setOrErase(keep.extraVideoScannedAt, w.id, result.scannedAt);
    const auto stepOf = [](const std::optional<VideoFinder::Found>& f) {
        return f ? std::optional(f->step) : std::nullopt;
    };
    if (stepOf(now) != stepOf(before))
        keep.extraVideoWalks[w.id] = 0;
    else
        setOrErase(keep.extraVideoWalks, w.id, result.walks);
    setOrErase(keep.extraVideoMissing, w.id, result.missing);

    bool changed = false;
    if (found(result.chats, w.id) != found(L.chats, w.id)) {
        setOrErase(L.chats, w.id, result.chats);
        changed = true;
    }
    // Stored even when only the label differs, so a "pending" window becomes "no-video" and is not walked
    // again at every scan; only a change of what is lit asks for a new layout.
    changed = !sameVideo(now, before) || changed;
    setOrErase(L.extraVideos, w.id, result.videos);
    const bool placeholder = !now || now->frame == WindowRect{};
    if (!placeholder && !result.missing.count(w.id))
        if (auto anchor = keep.extraZoomAnchors.find(w.id);
            anchor != keep.extraZoomAnchors.end() && anchor->second.bounds.size() != w.bounds.size())
            keep.extraZoomAnchors.erase(anchor);
    if (placeholder) {
        if (auto preferred = L.preferredMediaWindowByPID.find(w.pid);
            preferred != L.preferredMediaWindowByPID.end() && preferred->second == w.id)
            L.preferredMediaWindowByPID.erase(preferred);
    } else {
        L.preferredMediaWindowByPID[w.pid] = w.id;
    }
    return changed;
}

} // namespace nokto
