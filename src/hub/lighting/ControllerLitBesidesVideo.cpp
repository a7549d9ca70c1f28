// Windows lit beside the video: the always-lit list recomputed in every maintenance pass, the videos and
// chat columns of those windows carried when they move or shrink, and one scan at a time for the videos of
// the media windows among them.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "video/KeptWindowGeometry.h"
#include "lighting/VideoFrames.h"
#include "video/TranslatedFound.h"
#include "video/VideoDetection.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>

namespace nokto {

namespace {

// The owner text is left out of the comparison, so a window that differs only there counts as
// unchanged. Used with std::equal, so a mere change of order in the list still counts as a change.
bool sameEntry(const WindowInfo& a, const WindowInfo& b) {
    return a.id == b.id && a.pid == b.pid && a.bounds == b.bounds && a.layer == b.layer;
}

// Shifts by the difference of the window origins, then clips to the new window. If the window goes
// from x 100 to x 140, a column at x 300 lands at x 340, and whatever sticks out past the new
// bounds is cut off.
std::optional<WindowRect> movedBy(const std::optional<WindowRect>& r, const WindowRect& from, const WindowRect& to) {
    if (!r)
        return std::nullopt;
    return finiteIntersection(r->offsetBy(to.x - from.x, to.y - from.y), to);
}

// Stands in for a video while no scan has reported one. The frame is not set here, and the shrink
// case in litBesidesVideo asks for a frame that differs from an empty one before it scales
// anything.
VideoFinder::Found pendingFound() {
    VideoFinder::Found f;
    f.label = "pending";
    f.step = VideoFinder::Step::page;
    return f;
}

} // namespace

// Compares the fresh list with the stored one, carries each moved window's video and chat, drops
// state of windows that left, and only then stores the list and redraws. Without a geometry
// snapshot it runs itself again inside a window scene, and only while the overlay is shown.
void Controller::litBesidesVideo() {
    LightingState& L = lighting;
    if (!scene.geometrySnapshot) {
        if (blackOverlay().isShown())
            withWindowScene([this] { litBesidesVideo(); });
        return;
    }
    const std::vector<WindowInfo> next = refreshAlwaysLitNow();
    // A reference, not a copy: it shows the previous list only until `alwaysLitNow` is assigned
    // below, so every comparison with the old entries has to come before that.
    const std::vector<WindowInfo>& old = L.alwaysLitNow;
    if (next.size() == old.size() && std::equal(next.begin(), next.end(), old.begin(), sameEntry))
        return;

    // Only a different set or order of windows is worth a log line; plain moves and resizes would
    // write one in every pass.
    const bool idsDiffer = next.size() != old.size() ||
                           !std::equal(next.begin(), next.end(), old.begin(),
                                       [](const WindowInfo& a, const WindowInfo& b) { return a.id == b.id; });
    if (idsDiffer) {
        std::string owners;
        for (const WindowInfo& w : next)
            owners += (owners.empty() ? "" : ", ") + w.owner;
        sceneLog("kept lit besides the video: " + (next.empty() ? std::string("nothing") : owners));
    }

    const auto isKept = [&](std::uint32_t id) { return L.kept && L.kept->id == id; };
    for (const WindowInfo& W : next) {
        const auto it = std::find_if(old.begin(), old.end(), [&](const WindowInfo& o) { return o.id == W.id; });
        if (it == old.end())
            continue;
        const WindowInfo O = *it;
        if (O.pid != W.pid) { // the number was reused by another process
            L.extraVideos.erase(W.id);
            keep.extraZoomAnchors.erase(W.id);
            L.chats.erase(W.id);
            continue;
        }
        // Rects depend on the bounds alone, so a window that only changed its layer has nothing to
        // carry.
        if (O.bounds == W.bounds)
            continue;
        const WindowRect Ob = O.bounds, N = W.bounds;
        const bool sameLayer = O.layer == W.layer;
        const bool sizeChanged = Ob.size() != N.size();
        const auto chatNow = [&]() -> std::optional<WindowRect> {
            const auto c = L.chats.find(W.id);
            return c == L.chats.end() ? std::nullopt : std::optional<WindowRect>(c->second);
        };
        const auto setChat = [&](const std::optional<WindowRect>& chat) {
            if (isKept(W.id))
                return; // the kept window's chat follows the kept window
            if (chat)
                L.chats[W.id] = *chat;
            else
                L.chats.erase(W.id);
        };
        const auto setVideo = [&](const std::optional<VideoFinder::Found>& video) {
            if (video)
                L.extraVideos[W.id] = *video;
            else
                L.extraVideos.erase(W.id);
        };
        auto anchorIt = keep.extraZoomAnchors.find(W.id);
        // The process is checked too, because an anchor saved under the same window number may
        // belong to another process.
        const bool anchorHere = anchorIt != keep.extraZoomAnchors.end() && anchorIt->second.pid == W.pid;
        const auto video = L.extraVideos.find(W.id);
        // Back at the size it had before it shrank: the rects saved in the anchor are moved into
        // place instead of scaling the small ones up, so no rounding piles up. A 1200 by 800
        // window that went to 600 by 400 and returns gets its first video rect back, and the
        // anchor is used up.
        if (sameLayer && anchorHere && anchorIt->second.bounds.size() == N.size()) {
            const ExtraZoomAnchor a = anchorIt->second;
            setVideo(translatedFound(a.bounds, N, a.video));
            setChat(movedBy(a.chat, a.bounds, N));
            keep.extraZoomAnchors.erase(anchorIt);
        } else if (sameLayer && anchorHere && isProportionalShrink(anchorIt->second.bounds, N)) {
            const ExtraZoomAnchor a = anchorIt->second;
            setVideo(scaledFound(a.bounds, N, a.video));
            // First step of a shrink: the old bounds, video and chat are saved as the anchor
            // before the scaled versions replace them. This needs a video with a real frame.
            setChat(a.chat ? remapRect(*a.chat, a.bounds, N) : std::nullopt);
        } else if (sameLayer && sizeChanged && video != L.extraVideos.end() && video->second.frame != WindowRect{} &&
                   isProportionalShrink(Ob, N)) {
            const auto chat = chatNow();
            keep.extraZoomAnchors[W.id] = ExtraZoomAnchor{W.pid, Ob, video->second, chat};
            setVideo(scaledFound(Ob, N, video->second));
            setChat(chat ? remapRect(*chat, Ob, N) : std::nullopt);
        } else {
            // Any other move or resize makes the anchor worthless. The video is carried by
            // translation until a scan finds it anew; the chat survives a pure move, but a resize
            // drops it because the column's new place is unknown.
            keep.extraZoomAnchors.erase(W.id);
            if (video != L.extraVideos.end())
                setVideo(translatedFound(Ob, N, video->second));
            const auto chat = chatNow();
            setChat(chat && !sizeChanged ? movedBy(chat, Ob, N) : std::nullopt);
        }
    }

    const auto inNext = [&](std::uint32_t id) {
        return std::any_of(next.begin(), next.end(), [&](const WindowInfo& w) { return w.id == id; });
    };
    std::erase_if(L.extraVideos, [&](const auto& e) { return !inNext(e.first); });
    std::erase_if(keep.extraZoomAnchors, [&](const auto& e) { return !inNext(e.first); });
    // Walks the old list, so only chats of windows that were lit here are dropped; the kept window
    // still uses its own.
    for (const WindowInfo& o : old)
        if (!inNext(o.id) && !isKept(o.id))
            L.chats.erase(o.id);

    L.alwaysLitNow = next;
    applyLitScene();
    // While the geometry is being updated the scan is put off: the flag asks for it later.
    if (scene.geometryUpdating)
        keep.geometryNeedsExtraScan = true;
    else
        scanExtraVideos();
}

// Brings `extraVideos` in line with the present media windows, then sends one request to the
// accessibility queue. The answer returns to the run loop and ends in extraVideoOutcome, which
// frees the slot for the next scan.
void Controller::scanExtraVideos() {
    LightingState& L = lighting;
    const bool shown = blackOverlay().isShown();
    if (!scene.geometrySnapshot) {
        if (shown)
            withWindowScene([this] { scanExtraVideos(); });
        return;
    }
    if (!shown)
        return;
    const std::vector<WindowInfo> windows = mediaVideoWindows();
    const auto isKept = [&](std::uint32_t id) { return L.kept && L.kept->id == id; };
    const auto listed = [&](std::uint32_t id) {
        return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == id; });
    };
    bool removed = false;
    for (auto it = L.extraVideos.begin(); it != L.extraVideos.end();) {
        if (listed(it->first)) {
            ++it;
            continue;
        }
        // Copied first, because erasing the entry invalidates the iterator and the id is still
        // needed for the other maps.
        const std::uint32_t id = it->first;
        it = L.extraVideos.erase(it);
        keep.extraVideoScannedAt.erase(id);
        keep.extraVideoWalks.erase(id);
        keep.extraVideoMissing.erase(id);
        if (!isKept(id))
            L.chats.erase(id);
        removed = true;
    }
    if (removed)
        applyLitScene();
    if (windows.empty()) {
        // With no windows left a wanted scan is moot, but while one is running the flag stays as
        // it is.
        if (!keep.extraBusy)
            keep.geometryNeedsExtraScan = false;
        return;
    }

    // A browser, a browser web app, or an app whose media is browser audio may hold a video to light alone.
    const auto bundleQualifies = [&](std::int32_t pid) {
        if (isBrowserApp(pid))
            return true;
        const auto app = m_platform.workspace.app(pid);
        const std::string bundle = app ? app->bundleId : std::string();
        // Matched by prefix, since each installed web app has its own ending after it.
        for (const char* prefix : {"com.apple.Safari.WebApp.", "com.google.Chrome.app.", "com.brave.Browser.app.",
                                   "com.microsoft.edgemac.app."})
            if (bundle.starts_with(prefix))
                return true;
        return false;
    };
    bool added = false;
    for (const WindowInfo& w : windows) {
        // A found or pending video is left alone, so a rescan does not throw a known result back
        // to pending.
        if (L.extraVideos.count(w.id))
            continue;
        const auto reason = L.mediaNow.reasons.find(w.pid);
        if (bundleQualifies(w.pid) || (reason != L.mediaNow.reasons.end() && reason->second == "browser audio")) {
            L.extraVideos[w.id] = pendingFound();
            added = true;
        }
    }
    if (added)
        applyLitScene();
    if (keep.extraBusy)
        return; // the running scan finishes first

    keep.geometryNeedsExtraScan = false;
    // Stays set until extraVideoOutcome runs. The wish for a scan is cleared just before, so one
    // raised during the scan is not lost.
    keep.extraBusy = true;
    // The request holds copies of the maps, so the scan on the other queue never reads controller
    // state that the run loop may be changing.
    ExtraVideoRequest request;
    request.windows = windows;
    request.session = blackout.session;
    request.videoChat = effectiveStreamLayout(m_platform.defaults) == "videoChat";
    request.cropGeneration = app.cropRevision.generation;
    request.extraVideos = L.extraVideos;
    request.scannedAt = keep.extraVideoScannedAt;
    request.walks = keep.extraVideoWalks;
    request.missing = keep.extraVideoMissing;
    request.chats = L.chats;
    request.reasons = L.mediaNow.reasons;
    request.startedAt = m_platform.clock.now();
    const auto covered = sceneCoveredScreens();
    const auto scene_ = sceneWindows();
    for (const WindowInfo& w : windows) {
        auto& list = request.candidates[w.id];
        // Other windows of the same process that might hold the video: at most eight, at least 300
        // by 170, touching a covered screen. One of 300 by 169 is passed over.
        for (const WindowInfo& c : scene_)
            if (list.size() < 8 && c.pid == w.pid && c.id != w.id && c.bounds.width >= 300 &&
                c.bounds.height >= 170 && windowTouchesScreens(c, covered))
                list.push_back(c);
        // Stamps number, process and bounds as they are now, for the window and its candidates, so
        // the result can be matched against later geometry.
        request.tokens[w.id] = scene.geometryRevision.stamp(w.id, w.pid, w.bounds);
        for (const WindowInfo& c : list)
            request.tokens[c.id] = scene.geometryRevision.stamp(c.id, c.pid, c.bounds);
        if (bundleQualifies(w.pid))
            request.browserPIDs.insert(w.pid);
    }
    for (const WindowInfo& w : windows)
        prepareAppAccessibility(w.pid);
    VideoDetection* video = &videoDetection();
    std::weak_ptr<bool> alive = lifetime();
    RunLoop& runLoop = m_platform.runLoop;
    // The controller is not touched on this queue; `this` is only passed along and used on the run
    // loop, after the lifetime flag has been checked.
    accessibilityQueue().async([video, request, alive, &runLoop, this] {
        const ExtraVideoOutcome outcome = video->scanWindowForVideo(request);
        runLoop.post([alive, request, outcome, this] {
            const auto live = alive.lock();
            if (live && *live)
                extraVideoOutcome(request, outcome);
        });
    });
}

// The busy flag is cleared before any test, since an early return would otherwise block all later
// scans. Results from another session or an outdated crop policy are dropped.
void Controller::extraVideoOutcome(const ExtraVideoRequest& request, const ExtraVideoOutcome& outcome) {
    keep.extraBusy = false;
    if (!blackOverlay().isShown() || request.session != blackout.session)
        return;
    // The answer is discarded while the screen is locked, asleep or seen through, and the flag
    // asks for a new scan instead.
    if (blackout.screenLocked || blackout.displaysAsleep || blackOverlay().seeThrough()) {
        keep.geometryNeedsExtraScan = true;
        return;
    }
    if (cropPolicyCurrent(request.cropGeneration))
        withWindowScene([&] { applyExtraVideoResults(request, outcome); });
}

} // namespace nokto
