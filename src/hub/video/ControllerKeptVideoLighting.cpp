// What of the kept window stays lit once its video search came back: only the video, the video and its
// chat column, the whole window when no video could be found, or nothing of it with a reason. The kept role
// moves to another window of the app when the video turned out to be there. Every change of that state is
// logged in fixed words, and a video that becomes lit is revealed with the wake effect.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/TextFormat.h"
#include "video/KeptVideoMessages.h"
#include "video/KeptWindowGeometry.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

namespace nokto {

namespace {

using Step = VideoFinder::Step;

// These reasons are also compared as text in keptDarkReason() and darkenKeptVideoWindow(), so use
// the constants rather than retyping the words. Each must read on after "no video found and" in
// noVideoMessage().
constexpr const char* soundOnlyReason = "it only plays sound";
constexpr const char* leftAloneReason = "its video is on a screen left alone";
constexpr const char* silentReason = "no video is visible and no audio is playing";

// Cuts off fractions instead of rounding: 1280.9 by 720.2 gives "1280x720".
std::string keptWholeSize(const WindowRect& r) {
    return std::to_string(static_cast<long long>(r.width)) + "x" + std::to_string(static_cast<long long>(r.height));
}

// Cuts the text after its second ", ", so it depends on rectText() writing x and y first. From
// "(0, 0, 640, 360)" it keeps everything from position 7 and puts the bracket back, giving "(640,
// 360)".
std::string sizeText(const WindowRect& r) {
    const std::string t = rectText(WindowRect{0, 0, r.width, r.height});
    return "(" + t.substr(t.find(", ", t.find(", ") + 2) + 2); // "(width, height)"
}

// Having no result is a value of its own here, so going from nothing to a page counts as a change
// of step.
std::optional<Step> stepOf(const std::optional<VideoFinder::Found>& f) {
    return f ? std::optional(f->step) : std::nullopt;
}

// True when no actual video was found, whether the search fell back to the page or returned
// nothing.
bool isPageOrNone(const std::optional<VideoFinder::Found>& f) { return !f || f->step == Step::page; }

} // namespace

std::string noVideoMessage(const std::string& why, const WindowInfo& window) {
    return window.owner + ": no video found and " + why + "; nothing of it lit";
}

std::string videoLightingMessage(const VideoFinder::Found& found) {
    if (found.step == Step::video)
        return "lighting only the video " + found.label + " " + rectText(found.frame);
    return "no video element in the page; lighting " + found.label + " " + rectText(found.frame);
}

// Compares the settings as they are now with those recorded in cropRevision as well as the
// generation, so a result is refused even if a setting changed before the generation moved on.
// With video-only off the answer is false in every case.
bool Controller::cropPolicyCurrent(int generation) {
    const bool videoOnly = effectiveVideoOnly(m_platform.defaults);
    return generation == app.cropRevision.generation && app.cropRevision.videoOnly == videoOnly &&
           app.cropRevision.layout == effectiveStreamLayout(m_platform.defaults) && videoOnly;
}

// Takes the result in a fixed order: drop it if stale, move the kept role if the video is in
// another window, update the chat, then decide between dark and lit. The kept window must still be
// the one searched, at the same bounds.
void Controller::lightKeptVideo(const KeptVideoRequest& request, const KeptVideoOutcome& result) {
    LightingState& L = lighting;
    const WindowInfo& w = request.kept;
    // A window still awaiting its video, or one that moved while the search ran, is searched again rather
    // than lit at stale rectangles.
    const auto retryWhenAwaited = [&] {
        // Only a window that is still the kept one counts as moved; if another has taken the role,
        // this result asks for no new search on that ground.
        const bool moved = L.kept && L.kept->id == w.id && !isTokenCurrent(request.token);
        if (request.session == blackout.session && (L.keptPendingVideoID == w.id || moved))
            keep.geometryNeedsVideoScan = true;
    };
    if (request.session != blackout.session || !L.kept || L.kept->id != w.id || L.kept->bounds != w.bounds ||
        !cropPolicyCurrent(request.cropGeneration) || !isTokenCurrent(request.token) || videoDetection().moverBusy()) {
        retryWhenAwaited();
        return;
    }
    // Read before keptPendingVideoID is reset below, because both final steps need to know that
    // the window was still waiting for its video.
    const bool pending = L.keptPendingVideoID == L.kept->id;
    if (result.otherWindow && result.video) {
        const auto token = request.candidateTokens.find(result.otherWindow->id);
        // The other window moved during the search, so its video frame is out of date. A new scan
        // is requested only if the kept window was waiting; otherwise the present lighting stays.
        if (token == request.candidateTokens.end() || !isTokenCurrent(token->second)) {
            if (pending)
                keep.geometryNeedsVideoScan = true;
            return;
        }
        moveKeptToVideoWindow(w, *result.otherWindow, *result.video, result.videoLeftAlone);
        return;
    }
    // Without a walk an empty chat says nothing about the page, and applying it would erase a
    // stored chat column.
    if (request.videoChat && result.walked)
        lightKeptChat(w, result.chat);
    // lightKeptChat() may apply the lit scene, so the kept window is checked again before the rest
    // of the result is used.
    if (!L.kept || L.kept->id != w.id)
        return;
    // Logged only when the number of misses in a row differs from the stored one, so a repeated
    // result adds no line.
    if (result.missing && (!keep.videoMissing || keep.videoMissing->walks != result.missing->walks))
        logLine(w.owner + ": a walk missed the video (" + std::to_string(result.missing->walks) +
                " in a row); it stays lit");
    keep.videoMissing = result.missing;

    const std::optional<std::string> reason = keptDarkReason(w, result);
    // The dark state counts only if it was recorded for this window; one left from a former kept
    // window is ignored.
    const bool darkHere = L.keptDark && L.keptDark->id == w.id;
    bool changed = false;
    if (!reason && darkHere) {
        logLine(w.owner + ": lit again");
        changed = true;
    } else if (reason && (!darkHere || L.keptDark->why != *reason)) {
        logLine(noVideoMessage(*reason, w));
        changed = true;
    }
    L.keptPendingVideoID.reset();
    // Stored before either step below runs, as both can apply the lit scene.
    L.keptDark = reason ? std::optional(KeptDark{w.id, *reason}) : std::nullopt;
    if (reason)
        darkenKeptVideoWindow(w, *reason, request, changed, pending);
    else
        lightFoundKeptVideo(w, result, changed, pending);
}

// Returns nullopt when the window may be lit. A found video or a floating player settles that at
// once; after that, sound only comes before a video on a screen left alone, and that before
// silence.
std::optional<std::string> Controller::keptDarkReason(const WindowInfo& w, const KeptVideoOutcome& result) {
    const LightingState& L = lighting;
    if (!isPageOrNone(result.video) || L.keptReason.ends_with("floating player"))
        return std::nullopt;
    const auto r = L.mediaNow.reasons.find(w.pid);
    const bool hasReason = r != L.mediaNow.reasons.end();
    const bool playing = L.mediaNow.appPIDs.count(w.pid) > 0;
    // Applies once the app no longer counts as playing: a page known to hold no video, a fallback
    // to the page, or a keptReason that mentions browser audio.
    bool soundOnly = !playing && (result.nonVideoPage || (result.video && result.video->step == Step::page) ||
                                  L.keptReason.find("browser audio") != std::string::npos);
    // Keeps a window dark when its media reason disappears. Without this, pausing the sound could
    // light the whole window. A window that was dark for silence takes the sound-only reason here.
    if (!soundOnly)
        soundOnly = !hasReason && L.keptDark && L.keptDark->id == w.id &&
                    (L.keptDark->why == soundOnlyReason || L.keptDark->why == silentReason);
    if ((hasReason && r->second == "browser audio") || soundOnly)
        return soundOnlyReason;
    if (result.videoLeftAlone)
        return leftAloneReason;
    // The browser holds a power assertion for video, yet no video was found and no audio is heard
    // from it.
    if (isBrowserApp(w.pid) && hasReason && r->second == "video power assertion" && !L.mediaNow.audioPIDs.count(w.pid))
        return silentReason;
    return std::nullopt;
}

// Moves the kept role from w to o. The reason for leaving w dark is settled first, while its state
// is still in place; then the state of o is set up, and only then is the scene applied.
void Controller::moveKeptToVideoWindow(const WindowInfo& w, const WindowInfo& o, const VideoFinder::Found& video,
                                       bool videoLeftAlone) {
    LightingState& L = lighting;
    logLine(w.owner + ": no video in the window used last; it is in another " + keptWholeSize(o.bounds) +
            ", which is lit instead");
    // Runs before L.kept changes, so the old window is still the kept one during the call.
    videoDetection().moveCenteredBack();
    L.keptPendingVideoID.reset();
    // The new window may have been marked dark earlier, for instance as a candidate in
    // darkenKeptVideoWindow().
    L.darkMediaWindows.erase(o.id);
    if (VideoBarTrimmer* trimmer = videoDetection().barTrimmer())
        trimmer->forget(o.id);
    const auto r = L.mediaNow.reasons.find(w.pid);
    const std::string reason = r == L.mediaNow.reasons.end() ? std::string() : r->second;
    // Follows the order of reasons in keptDarkReason(). If none applies, w gets no new dark entry.
    if (reason == "browser audio") {
        L.keptDark = KeptDark{w.id, soundOnlyReason};
        L.darkMediaWindows[w.id] = {w.pid, soundOnlyReason};
    } else if (videoLeftAlone) {
        L.darkMediaWindows[w.id] = {w.pid, leftAloneReason};
    } else if (isBrowserApp(w.pid) && reason == "video power assertion" && !L.mediaNow.audioPIDs.count(w.pid)) {
        L.darkMediaWindows[w.id] = {w.pid, silentReason};
    }
    // The window may be in the middle of closing. The callback is moved out and its entry erased
    // before the call, so cancel() can change the map without upsetting an iterator in use.
    // Removing the spot lets revealLitVideo() below act, as it skips windows that have one.
    if (auto closing = scene.closing.find(o.id); closing != scene.closing.end()) {
        auto cancel = std::move(closing->second);
        scene.closing.erase(closing);
        if (cancel)
            cancel();
        scene.spot.erase(o.id);
    }
    L.preferredMediaWindowByPID[o.pid] = o.id;
    L.kept = o;
    dropStaleVideo(w);
    L.keptMediaStoppedAt.reset();
    const auto otherReason = L.mediaNow.reasons.find(o.pid);
    // keptDarkReason() later searches this text for "browser audio", so the media reason must stay
    // in it word for word.
    L.keptReason = "media (" + (otherReason == L.mediaNow.reasons.end() ? std::string("?") : otherReason->second) +
                   "), the window with the video";
    L.video = video;
    keep.videoMissing.reset();
    keep.videoNotFound = false;
    L.videoPageLit = false;
    revealLitVideo(video.frame, o);
    applyLitScene();
    videoDetection().centerKeptWindow();
}

// Applies the scene only when the chat column appears, moves or disappears. The same column again,
// or none before and after, returns without a new layout.
void Controller::lightKeptChat(const WindowInfo& w, const std::optional<WindowRect>& chat) {
    LightingState& L = lighting;
    const auto stored = L.chats.find(w.id);
    const bool hadChat = stored != L.chats.end();
    if (chat && (!hadChat || stored->second != *chat))
        logLine(w.owner + ": chat lit at " + rectText(*chat));
    else if (hadChat && !chat)
        logLine(w.owner + ": no chat found; the video only");
    else
        return;
    if (chat)
        L.chats[w.id] = *chat;
    else
        L.chats.erase(w.id);
    applyLitScene();
}

// Clears the lit video of w and records why it is dark. keptDark has already been set by
// lightKeptVideo().
void Controller::darkenKeptVideoWindow(const WindowInfo& w, const std::string& reason, const KeptVideoRequest& request,
                                       bool changed, bool pending) {
    LightingState& L = lighting;
    // Dark entries are kept only for apps that count as playing media; for others an older entry
    // is removed.
    if (!L.mediaNow.appPIDs.count(w.pid)) {
        L.darkMediaWindows.erase(w.id);
    } else {
        L.darkMediaWindows[w.id] = {w.pid, reason};
        // Silence is judged for the whole app, so its other candidate windows are marked dark with
        // the same reason.
        if (reason == silentReason)
            for (const WindowInfo& c : request.candidates)
                if (c.pid == w.pid)
                    L.darkMediaWindows[c.id] = {w.pid, reason};
    }
    keep.videoNotFound = false;
    L.videoPageLit = false;
    // A preference that points to another window of the app is left alone.
    if (auto preferred = L.preferredMediaWindowByPID.find(w.pid);
        preferred != L.preferredMediaWindowByPID.end() && preferred->second == w.id)
        L.preferredMediaWindowByPID.erase(preferred);
    // Read before the reset, because losing a lit video needs a new layout even when the reason is
    // unchanged.
    const bool hadVideo = L.video.has_value();
    L.video.reset();
    if (changed)
        keep.videoWalks = 0;
    else if (!pending && !hadVideo)
        return;
    applyLitScene();
}

void Controller::lightFoundKeptVideo(const WindowInfo& w, const KeptVideoOutcome& result, bool changed, bool pending) {
    LightingState& L = lighting;
    const std::optional<VideoFinder::Found>& current = result.video;
    L.darkMediaWindows.erase(w.id);
    // A fallback to the page also counts as not found; videoPageLit tells the two apart for
    // statusText().
    keep.videoNotFound = isPageOrNone(current);
    L.videoPageLit = current && current->step == Step::page;
    // Lights a formerly dark window at once, still with the old L.video, since the returns below
    // can end the method before the scene is applied.
    if (changed)
        applyLitScene();
    // Compares with the stored video, so it must run before L.video is replaced. A new kind of
    // result starts the walk count again and drops what the trimmer knew of the window.
    if (stepOf(current) != stepOf(L.video)) {
        keep.videoWalks = 0;
        if (VideoBarTrimmer* trimmer = videoDetection().barTrimmer())
            trimmer->forget(w.id);
        logLine(current ? videoLightingMessage(*current) : std::string("video gone; lighting the whole window"));
    }
    if (isPageOrNone(current)) {
        if (auto preferred = L.preferredMediaWindowByPID.find(w.pid);
            preferred != L.preferredMediaWindowByPID.end() && preferred->second == w.id)
            L.preferredMediaWindowByPID.erase(preferred);
    } else {
        L.preferredMediaWindowByPID[w.pid] = w.id;
    }
    // While the mover works the found frame is not stored, so the next result is compared with the
    // old video again.
    if (videoDetection().moverBusy())
        return;
    const std::optional<VideoFinder::Found> old = L.video;
    L.video = current;
    // The zoom anchor goes only when a real frame was found and the window's size differs from the
    // anchored one. A mere move, or a walk that missed the video, keeps it.
    if (current && current->frame != WindowRect{} && !result.missing && keep.keptZoomAnchor &&
        keep.keptZoomAnchor->id == w.id && keep.keptZoomAnchor->bounds.size() != w.bounds.size())
        keep.keptZoomAnchor.reset();
    // No video and a video without masks both give an empty list, so going between them logs no
    // mask change.
    const auto masksOf = [](const std::optional<VideoFinder::Found>& f) {
        return f ? f->overlayMasks : std::vector<WindowRect>{};
    };
    if (masksOf(current) != masksOf(old))
        logLine(masksOf(current).empty() ? std::string("video overlay mask: cleared")
                                         : "video overlay mask: " + std::to_string(masksOf(current).size()) +
                                               " corner control(s) blacked out");
    // The label is not compared: a result that differs only there is stored above but needs no new
    // layout.
    const bool same = (!current && !old) || (current && old && current->frame == old->frame &&
                                             current->step == old->step && masksOf(current) == masksOf(old));
    // A window that was waiting is laid out even if the result is unchanged. With neither a new
    // nor an old video there is no frame to reveal, and only the scene is applied.
    if (pending) {
        if (current || old)
            revealLitVideo(current ? current->frame : old->frame, w);
    } else if (same) {
        return;
    }
    // Logs a change of size; a video that only moved is laid out again without a line.
    if (current && old && current->frame.size() != old->frame.size())
        logLine("video now " + rectText(current->frame) + " (was " + sizeText(old->frame) + ")");
    applyLitScene();
    if (current)
        videoDetection().centerKeptWindow();
}

void Controller::revealLitVideo(const WindowRect& videoFrame, const WindowInfo& window) {
    // A window that already has a spot is not revealed a second time.
    if (scene.spot.count(window.id))
        return;
    // Limits the reveal to the part of the video inside the window: a frame 200 wide at x 700 in a
    // window 800 wide at x 0 is cut to 100. If nothing usable remains, the whole window is
    // revealed.
    const WindowRect rect = finiteIntersection(videoFrame, window.bounds).value_or(window.bounds);
    revealWindow(window, toScreen(rect, firstScreenHeight(m_platform.screens.screens())));
}

} // namespace nokto
