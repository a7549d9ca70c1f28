// The kept window's video search: whether a search is wanted and due (a full walk or a fresh read of the
// element found), what it carries, one request at a time on the accessibility queue, and the outcome
// dropped when it belongs to another black-out, crop policy or window geometry.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "video/VideoDetection.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>

namespace nokto {

// A found video is walked for again after 3 s, a found player after 10 s. With neither, the wait
// depends on the walks made: 3, 2, 5 and 10 s for counts 0 to 3, then 30 s, so a window without a
// video costs less and less.
Seconds videoWalkInterval(std::optional<VideoFinder::Step> step, int walks) {
    if (step == VideoFinder::Step::video)
        return 3;
    if (step == VideoFinder::Step::player)
        return 10;
    static constexpr Seconds backOff[] = {3, 2, 5, 10};
    return walks >= 0 && walks < 4 ? backOff[walks] : 30;
}

// Collects what the search needs on the run loop, sends it to the accessibility queue and gets the
// answer back in keptVideoOutcome. Without a snapshot it runs itself again inside a window scene,
// provided the black is shown.
void Controller::findKeptVideo() {
    LightingState& L = lighting;
    const bool shown = blackOverlay().isShown();
    if (!scene.geometrySnapshot) {
        if (shown)
            withWindowScene([this] { findKeptVideo(); });
        return;
    }
    if (!shown || !L.kept || !effectiveVideoOnly(m_platform.defaults) ||
        !m_platform.accessibility.isEnabled())
        return;
    const WindowInfo kept = *L.kept;
    // An app no longer listed as playing is still searched if a video was found or its absence
    // noted, and the window is kept for a media reason. A paused video therefore does not end the
    // search at once.
    if (!L.mediaNow.appPIDs.count(kept.pid)) {
        const bool reasonFits =
            L.keptReason.starts_with("media") || L.keptReason.ends_with("the window with the video");
        if (!((L.video || keep.videoNotFound) && reasonFits))
            return;
    }
    if (keep.axBusy) {
        keep.geometryNeedsVideoScan = true; // one request at a time; this one runs later
        return;
    }
    keep.geometryNeedsVideoScan = false;
    // From here on each way out has to clear this flag, or no later search would start. The early
    // return below does so itself; otherwise keptVideoOutcome does.
    keep.axBusy = true;

    // The request holds copies, because the lighting state may change while the search runs.
    // Session and crop generation are compared again when the outcome arrives.
    KeptVideoRequest request;
    request.session = blackout.session;
    request.video = L.video;
    request.videoChat = effectiveStreamLayout(m_platform.defaults) == "videoChat";
    request.cropGeneration = app.cropRevision.generation;
    request.videoMissing = keep.videoMissing;
    const WallTime now = m_platform.clock.now();
    request.startedAt = now;
    request.kept = kept;
    request.token = scene.geometryRevision.stamp(kept.id, kept.pid, kept.bounds);

    const auto step = L.video ? std::optional<VideoFinder::Step>(L.video->step) : std::nullopt;
    // With a video found by a walk 2 s ago, no walk is due and the request only reads the known
    // element again.
    request.walk = now - keep.videoScannedAt >= videoWalkInterval(step, keep.videoWalks);
    if (request.walk) {
        keep.videoScannedAt = now;
        keep.videoWalks += 1;
    }
    // With no walk due and no element to read there is nothing to send, so the request is given
    // up.
    if (!request.walk && !L.video) {
        keep.axBusy = false;
        return;
    }
    // Put on the queue ahead of the search, so that the app's accessibility is enabled before its
    // windows are read.
    prepareAppAccessibility(kept.pid);

    const auto covered = sceneCoveredScreens();
    if (request.walk) {
        const auto& floating = scene.geometrySnapshot->floatingPlayers;
        request.floatingOnCovered =
            std::any_of(floating.begin(), floating.end(),
                        [&](const WindowInfo& w) { return w.id == kept.id && w.pid == kept.pid; }) &&
            windowTouchesScreens(kept, covered);
        // A kept window that is itself a floating player on a covered screen needs no other
        // candidates.
        if (!request.floatingOnCovered) {
            std::vector<WindowInfo> sameApp, otherMedia;
            for (const WindowInfo& w : sceneWindows()) {
                if (w.id == kept.id)
                    continue;
                const bool onCovered = windowTouchesScreens(w, covered);
                // Noted before the size test, so small windows of the app on screens that are not
                // covered are included too.
                if (w.pid == kept.pid && !onCovered)
                    request.uncoveredAppWindows.push_back(w);
                // Windows narrower than 300 or lower than 170 are not worth searching, nor are
                // those on no covered screen.
                if (w.bounds.width < 300 || w.bounds.height < 170 || !onCovered)
                    continue;
                // At most eight windows of the same app and two of other playing apps, ten in all,
                // which bounds the walk. The app's own windows come first in the list.
                if (w.pid == kept.pid && sameApp.size() < 8)
                    sameApp.push_back(w);
                else if (w.pid != kept.pid && L.mediaNow.appPIDs.count(w.pid) && otherMedia.size() < 2)
                    otherMedia.push_back(w);
            }
            request.candidates = sameApp;
            request.candidates.insert(request.candidates.end(), otherMedia.begin(), otherMedia.end());
            // Each candidate gets its own stamp, as the video may turn up in another window than
            // the kept one.
            for (const WindowInfo& w : request.candidates)
                request.candidateTokens[w.id] = scene.geometryRevision.stamp(w.id, w.pid, w.bounds);
        }
    }
    // The text is compared literally, so it must stay the same as where the reason is set.
    request.darkLeftAlone =
        L.keptDark && L.keptDark->id == kept.id && L.keptDark->why == "its video is on a screen left alone";
    const auto reason = L.mediaNow.reasons.find(kept.pid);
    request.browserAudio = reason != L.mediaNow.reasons.end() && reason->second == "browser audio";
    request.mediaPIDs = L.mediaNow.appPIDs;
    request.reasons = L.mediaNow.reasons;

    VideoDetection* video = &videoDetection();
    std::weak_ptr<bool> alive = lifetime();
    RunLoop& runLoop = m_platform.runLoop;
    // The task works through the detection pointer and its own copy of the request. Controller
    // state is touched only after the hop back to the run loop, and only if the lifetime flag
    // still holds.
    accessibilityQueue().async([video, request, alive, &runLoop, this] {
        std::optional<KeptVideoOutcome> outcome = video->findVideoWindow(request);
        runLoop.post([alive, request, outcome, this] {
            const auto live = alive.lock();
            if (live && *live)
                keptVideoOutcome(request, outcome);
        });
    });
}

// The busy flag is cleared first, before any return, so that an outcome that is dropped does not
// block the next search.
void Controller::keptVideoOutcome(const KeptVideoRequest& request, const std::optional<KeptVideoOutcome>& outcome) {
    keep.axBusy = false;
    if (!blackOverlay().isShown())
        return;
    // During a lock, sleep or see-through black the outcome is not applied, but the search is
    // marked as wanted again.
    if (request.session == blackout.session &&
        (blackout.screenLocked || blackout.displaysAsleep || blackOverlay().seeThrough())) {
        keep.geometryNeedsVideoScan = true;
        return;
    }
    // An outcome from another session or crop policy is not used, since its rectangles may no
    // longer fit what is lit.
    if (outcome && request.session == blackout.session && cropPolicyCurrent(request.cropGeneration)) {
        withWindowScene([&] { lightKeptVideo(request, *outcome); });
        return;
    }
    // Dropped: the window still awaiting its video is searched again at the next maintenance pass.
    if (request.session == blackout.session && lighting.keptPendingVideoID == request.kept.id)
        keep.geometryNeedsVideoScan = true;
}

// Created on first use and then shared by the searches and the enabling of apps.
TaskQueue& Controller::accessibilityQueue() {
    if (!keep.axQueue)
        keep.axQueue = m_platform.runLoop.makeQueue("umbrafold.ax");
    return *keep.axQueue;
}

void Controller::prepareAppAccessibility(std::int32_t pid) {
    TaskQueue& queue = accessibilityQueue();
    // The insert tells whether the pid is new, so each process is prepared once for as long as it
    // stays in the set.
    if (!keep.prepared.insert(pid).second)
        return;
    VideoDetection* video = &videoDetection();
    queue.async([video, pid] { video->enableAppAccessibility(pid); });
}

} // namespace nokto
