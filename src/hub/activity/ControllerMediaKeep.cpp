// The media window kept lit while the screens are black: which window to keep (a floating player, the
// window whose video was found, the window used last, or a window of an app holding a display lock), the
// refusal pass that drops what the user or the call rule refuses, and following the media from window to
// window while the black is shown.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/UncoveredPieces.h"
#include "common/WakeEffect.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// A window big enough to be the one that plays.
bool bigEnough(const WindowInfo& w) { return w.bounds.width >= 300 && w.bounds.height >= 170; }

// Reason texts steer the code as well as the log: the prefix "media" and the suffixes "floating
// player" and "the window with the video" are tested below, so rewording a reason changes which
// window is kept.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Compared word for word with the reason stored in a dark mark, so both must use the same text.
constexpr const char* noVideoNoAudio = "no video is visible and no audio is playing";

} // namespace

bool Controller::isPIPAgent(std::int32_t pid) const {
    const auto app = m_platform.workspace.app(pid);
    return app && app->bundleId == "com.apple.PIPAgent";
}

// The fallback is returned when no reason is recorded for the app. Callers pass "" when they
// compare the result and a readable word when they print it.
std::string Controller::mediaReason(std::int32_t pid, const char* fallback) const {
    const auto it = lighting.mediaNow.reasons.find(pid);
    return it == lighting.mediaNow.reasons.end() ? std::string(fallback) : it->second;
}

// Drops a dark mark once its app is no longer among the media apps, or when it was set for silence
// and the app now has audio. A mark set for another reason stays even while audio plays.
void Controller::pruneDarkMedia() {
    const MediaNow& media = lighting.mediaNow;
    std::erase_if(lighting.darkMediaWindows, [&](const auto& entry) {
        const DarkMediaWindow& mark = entry.second;
        if (!media.appPIDs.count(mark.pid))
            return true;
        return mark.why == noVideoNoAudio && media.audioPIDs.count(mark.pid) > 0;
    });
}

// Keeps the order of sceneWindows, which decides the last resort in mediaKeptWindow: the first
// window left over.
std::vector<WindowInfo> Controller::mediaCandidates() {
    const auto covered = sceneCoveredScreens();
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : sceneWindows())
        if (windowTouchesScreens(w, covered) && !isKeepRefused(w))
            out.push_back(w);
    return out;
}

// Narrows the choice step by step: floating player, big windows of media apps, those not held
// dark, those with a video power assertion, then the last used or the one with the video. It also
// replaces lighting.mediaNow with a fresh reading, which callers see afterwards.
KeptChoice Controller::mediaKeptWindow() {
    const LightingState& L = lighting;
    const auto covered = sceneCoveredScreens();
    lighting.mediaNow = readMediaNow();
    const MediaNow& media = lighting.mediaNow;
    const std::vector<WindowInfo> candidates = mediaCandidates();
    if (media.appPIDs.empty())
        return lastUsedBusyChoice(candidates).value_or(KeptChoice{});

    // A floating player, or the picture in picture of a playing system app, wins outright.
    const bool appleMedia = std::any_of(media.appPIDs.begin(), media.appPIDs.end(), [&](std::int32_t pid) {
        const auto app = m_platform.workspace.app(pid);
        return app && startsWith(app->bundleId, "com.apple.");
    });
    if (scene.geometrySnapshot)
        for (const WindowInfo& player : scene.geometrySnapshot->floatingPlayers) {
            if (isKeepRefused(player))
                continue;
            // The picture in picture agent shows its player under its own pid, which need not be
            // among the media apps, so a playing app with an Apple bundle id vouches for it.
            const bool qualifies = media.appPIDs.count(player.pid) || (isPIPAgent(player.pid) && appleMedia);
            if (qualifies && windowTouchesScreens(player, covered))
                return {player, "media (" + mediaReason(player.pid, "picture in picture") + "), floating player"};
        }

    pruneDarkMedia();
    std::vector<WindowInfo> mediaWins;
    for (const WindowInfo& w : candidates)
        if (bigEnough(w) && media.appPIDs.count(w.pid))
            mediaWins.push_back(w);
    // Windows held dark are the last choice: only when nothing else plays.
    const bool keptIsDark = L.kept && L.keptDark && L.keptDark->id == L.kept->id;
    std::vector<WindowInfo> lit = mediaWins;
    // When the kept window is itself held dark, the other windows of its app go too. Say A and B
    // belong to app 5, A is kept dark and C belongs to app 7: C alone remains. Without C the list
    // would be empty, and A and B stay in the running.
    std::erase_if(lit, [&](const WindowInfo& w) {
        return (L.keptDark && L.keptDark->id == w.id) || L.darkMediaWindows.count(w.id) ||
               (keptIsDark && w.pid == L.kept->pid);
    });
    if (!lit.empty())
        mediaWins = std::move(lit);
    std::vector<WindowInfo> asserted;
    for (const WindowInfo& w : mediaWins)
        if (mediaReason(w.pid, "") == "video power assertion")
            asserted.push_back(w);
    // Narrows the list only if some window has the assertion; otherwise the earlier list stands.
    if (!asserted.empty())
        mediaWins = std::move(asserted);

    const auto preferredOf = [&](std::int32_t pid) -> std::optional<std::uint32_t> {
        const auto it = L.preferredMediaWindowByPID.find(pid);
        return it == L.preferredMediaWindowByPID.end() ? std::nullopt : std::optional(it->second);
    };
    const auto withVideo = [&](const WindowInfo& w) {
        return KeptChoice{w, "media (" + mediaReason(w.pid, "?") + "), the window with the video"};
    };
    std::optional<std::uint32_t> lastActive = modes().lastActiveWindow();
    if (!lastActive)
        lastActive = keep.lastActiveWindow;
    if (lastActive) {
        const auto last = std::find_if(mediaWins.begin(), mediaWins.end(),
                                       [&](const WindowInfo& w) { return w.id == *lastActive; });
        if (last != mediaWins.end()) {
            // The last used window gives way to another window of the same app that is recorded as
            // having the video. If 12 was used last and 15 is preferred, 15 is kept, but if 15 was
            // filtered out above, 12 stays.
            const auto preferred = preferredOf(last->pid);
            for (const WindowInfo& w : mediaWins)
                if (preferred && w.id == *preferred && w.id != last->id && w.pid == last->pid)
                    return withVideo(w);
            return {*last, "media (" + mediaReason(last->pid, "?") + "), last used"};
        }
    }
    // An app without a preferred window yields an empty optional, which never equals an id.
    for (const WindowInfo& w : mediaWins)
        if (preferredOf(w.pid) == w.id)
            return withVideo(w);
    if (!mediaWins.empty())
        return {mediaWins.front(), "media (" + mediaReason(mediaWins.front().pid, "?") + ")"};
    return lastUsedBusyChoice(candidates).value_or(KeptChoice{});
}

// Offers the last used window when its app was recently busy. Its reason starts with "last used"
// and not "media", so switchKept turns it down; refreshKept can take it when nothing is kept.
std::optional<KeptChoice> Controller::lastUsedBusyChoice(const std::vector<WindowInfo>& candidates) {
    const Defaults& d = m_platform.defaults;
    if (!settings::keepLastUsed.read(d) || blackout.workFocus.on || settings::agentMode.read(d))
        return std::nullopt;
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(d);
    const double idleDelay = static_cast<double>(settings::idleSeconds.read(d));
    // With 5 minutes set the limit is 300 seconds. With 0 minutes it follows the idle delay but is
    // at least 120: a delay of 60 gives 120, a delay of 300 gives 300.
    const double limit = minutes >= 1 ? static_cast<double>(minutes) * 60 : std::max(idleDelay, 120.0);
    if (!(secondsSinceInput() < limit))
        return std::nullopt;
    std::optional<std::uint32_t> lastActive = modes().lastActiveWindow();
    if (!lastActive)
        lastActive = keep.lastActiveWindow;
    if (!lastActive)
        return std::nullopt;
    // Looking among the candidates rather than all windows leaves out refused windows and those
    // off the covered screens.
    const auto last =
        std::find_if(candidates.begin(), candidates.end(), [&](const WindowInfo& w) { return w.id == *lastActive; });
    if (last == candidates.end() || !activity().recentlyBusy(last->pid))
        return std::nullopt;
    return KeptChoice{*last, "last used, busy " + std::to_string(std::lround(activity().latestCPU(last->pid))) + "%"};
}

// Applies the refusals to everything lit: first the media apps, then the kept window, the
// always-lit windows and the active one. The scene is laid out once at the end, and only if
// something changed.
void Controller::chooseCallWindow() {
    if (!isBlackShown())
        return;
    LightingState& L = lighting;
    bool changed = false;
    // Apps that quit are forgotten.
    std::erase_if(L.suppressedMediaPIDs, [&](std::int32_t pid) { return !m_platform.workspace.app(pid); });
    // Taken out before the kept window is judged, so that a suppressed app or a refused call
    // cannot supply the replacement below.
    for (std::int32_t pid : L.suppressedMediaPIDs)
        L.mediaNow.appPIDs.erase(pid);
    if (!settings::keepCallsLit.read(m_platform.defaults))
        std::erase_if(L.mediaNow.appPIDs, [&](std::int32_t pid) { return activity().inActiveCall(pid); });

    if (L.kept && isKeepRefused(*L.kept)) {
        videoDetection().moveCenteredBack();
        // Copied before the reset, because dropStaleVideo needs to know which window was kept.
        const std::optional<WindowInfo> old = L.kept;
        L.kept.reset();
        dropStaleVideo(old);
        L.video.reset();
        L.keptDark.reset();
        L.keptReason = "none";
        changed = true;
        const auto covered = sceneCoveredScreens();
        // Takes the first fitting window directly. Going through mediaKeptWindow would read the
        // media state anew and overwrite the removals made above.
        for (const WindowInfo& w : sceneWindows())
            if (!isKeepRefused(w) && bigEnough(w) && windowTouchesScreens(w, covered) && L.mediaNow.appPIDs.count(w.pid)) {
                L.kept = w;
                L.keptReason = "media (" + mediaReason(w.pid, "?") + ")";
                findKeptVideo();
                break;
            }
    }

    const std::size_t alwaysLitBefore = L.alwaysLitNow.size();
    std::erase_if(L.alwaysLitNow, [&](const WindowInfo& w) { return isKeepRefused(w); });
    changed = changed || L.alwaysLitNow.size() != alwaysLitBefore;
    if (L.active && isKeepRefused(*L.active)) {
        L.active.reset();
        changed = true;
    }
    // The call stands left of the "or" so that it runs even when something has already changed.
    changed = followPillCursorMarks() || changed;

    if (!changed)
        return;
    // During a geometry update the layout is only asked for, not done in the middle of it.
    if (scene.geometryUpdating)
        scene.geometryNeedsLayout = true;
    else
        applyLitScene();
}

// Takes the spot light off marked windows while the pointer is still on them, and drops a mark
// once the pointer has left or the window is gone. Returns whether a spot was removed, so that the
// caller knows to lay out the scene.
bool Controller::followPillCursorMarks() {
    LightingState& L = lighting;
    if (L.pillCursorLeaveWindowIDs.empty())
        return false;
    bool changed = false;
    const double H = firstScreenHeight(m_platform.screens.screens());
    const WindowPoint pointer = toWindowServer(m_platform.input.pointerLocation(), H);
    std::set<std::int32_t> pointedApps;
    for (auto it = L.pillCursorLeaveWindowIDs.begin(); it != L.pillCursorLeaveWindowIDs.end();) {
        const std::optional<WindowInfo> w = sceneWindow(*it);
        // The negative inset adds a margin of 12 around the window: with a left edge at 100, a
        // pointer at 90 still counts as on it and one at 85 does not.
        const bool onIt = w && w->bounds.insetBy(-12, -12).contains(pointer);
        if (!onIt) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = L.pillCursorLeaveWindowIDs.erase(it);
            continue;
        }
        pointedApps.insert(w->pid);
        if (const auto spot = scene.spot.find(w->id); spot != scene.spot.end()) {
            if (auto closing = scene.closing.find(w->id); closing != scene.closing.end()) {
                auto cancel = std::move(closing->second);
                scene.closing.erase(closing);
                if (cancel)
                    cancel();
            }
            // Erased by id and not through the iterator found above, since a cancel has possibly
            // run in between and may have touched the map.
            scene.spot.erase(w->id);
            L.spotGraceUntil.erase(w->id);
            changed = true;
        }
        ++it;
    }
    // An app's mark lasts as long as the pointer is on at least one of its marked windows.
    std::erase_if(L.pillCursorLeavePIDs, [&](std::int32_t pid) { return !pointedApps.count(pid); });
    return changed;
}

// The refusal pass comes first, so a refused window is gone before the test for a free place. A
// window is chosen here only when none is kept; updateMediaKeep handles moving on from one that
// is.
void Controller::refreshKept() {
    LightingState& L = lighting;
    chooseCallWindow();
    if (!L.kept) {
        const KeptChoice choice = mediaKeptWindow();
        if (choice.window && !L.suppressedWindowIDs.count(choice.window->id) &&
            !L.suppressedMediaPIDs.count(choice.window->pid)) {
            const std::optional<WindowInfo> old = L.kept;
            L.kept = choice.window;
            dropStaleVideo(old);
            L.keptReason = choice.reason;
            L.keptDark.reset();
            findKeptVideo();
        }
    }
    litBesidesVideo();
    updateMediaKeep();
    applyLitScene();
}

// Needs a kept window: the old one is dereferenced without a check. All state tied to it is
// cleared together, so the next kept window does not inherit its dark mark, pending search or
// missing-video count.
void Controller::releaseSilentDarkMedia() {
    LightingState& L = lighting;
    const std::optional<WindowInfo> old = L.kept;
    L.kept.reset();
    dropStaleVideo(old);
    L.keptDark.reset();
    L.keptPendingVideoID.reset();
    L.keptMediaStoppedAt.reset();
    L.video.reset();
    keep.videoMissing.reset();
    keep.videoNotFound = false;
    L.videoPageLit = false;
    L.chats.erase(old->id);
    L.keptReason = "none";
    logLine(old->owner + ": silent dark media released; fully black");
    applyLitScene();
}

// Follows the media to another window. A kept window that still plays stays put, apart from two
// cases: a floating player that belongs to it, or the kept window being held dark while another
// app plays.
void Controller::updateMediaKeep() {
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { updateMediaKeep(); });
        return;
    }
    LightingState& L = lighting;
    pruneDarkMedia();
    if (L.kept && startsWith(L.keptReason, "media") && L.keptDark && L.keptDark->id == L.kept->id &&
        !L.mediaNow.appPIDs.count(L.kept->pid))
        releaseSilentDarkMedia();
    // With no media app left there is nothing to follow, and whatever is still kept stays as it
    // is.
    if (L.mediaNow.appPIDs.empty())
        return;

    const auto covered = sceneCoveredScreens();
    std::vector<WindowInfo> players;
    if (scene.geometrySnapshot)
        for (const WindowInfo& p : scene.geometrySnapshot->floatingPlayers)
            if (windowTouchesScreens(p, covered))
                players.push_back(p);

    std::optional<WindowInfo> previous;
    const std::optional<WindowInfo> current = L.kept ? sceneWindow(L.kept->id) : std::nullopt;
    // The pid is compared as well as the id, so an id that now belongs to another app does not
    // pass for the kept window.
    if (L.kept && current && current->pid == L.kept->pid && windowTouchesScreens(*current, covered)) {
        const WindowInfo kept = *L.kept;
        // The last alternative holds on to a window whose video was found even if its app has
        // dropped out of the media apps.
        const bool stillMedia = startsWith(L.keptReason, "media") &&
                                (L.mediaNow.appPIDs.count(kept.pid) || isPIPAgent(kept.pid) ||
                                 (L.video && endsWith(L.keptReason, "the window with the video")));
        if (stillMedia) {
            if (std::any_of(players.begin(), players.end(), [&](const WindowInfo& p) { return p.id == kept.id; }))
                return;
            const auto keptApp = m_platform.workspace.app(kept.pid);
            const bool keptApple = keptApp && startsWith(keptApp->bundleId, "com.apple.");
            for (const WindowInfo& p : players)
                if (p.pid == kept.pid || (isPIPAgent(p.pid) && keptApple)) {
                    switchKept(p, "media (" + mediaReason(p.pid, "picture in picture") + "), floating player", kept);
                    return;
                }
            // A dark window gives way only to another app's window that has no dark mark; swapping
            // to a window of the same app is ruled out.
            if (L.keptDark && L.keptDark->id == kept.id) {
                const KeptChoice choice = mediaKeptWindow();
                if (choice.window && choice.window->pid != kept.pid && !L.darkMediaWindows.count(choice.window->id))
                    switchKept(*choice.window, choice.reason, kept);
            }
            return;
        }
        // Set only when the old window still exists on a covered screen. If it is gone, switchKept
        // gets no previous window and treats the switch as coming from nothing.
        previous = kept;
    }
    const KeptChoice choice = mediaKeptWindow();
    if (choice.window)
        switchKept(*choice.window, choice.reason, previous);
}

// Call this before the window joins the lit set. Holes already lit are cut out of the frame so
// that just the black pieces animate, and the window's own hole would leave nothing to reveal.
void Controller::revealWindow(const WindowInfo& window, const Rect& frame) {
    const WakeEffect effect = effectiveWakeEffect();
    if (effect == WakeEffect::instant)
        return;
    std::vector<Rect> holes;
    for (const LitPart& part : currentLit())
        holes.push_back(part.lit.hole);
    blackOverlay().runWindowTransition(effect, window, uncoveredPieces(holes, frame), frame, /*darkening*/ false,
                                       phaseDurations(effect, settings::effectSeconds.read(m_platform.defaults)).second,
                                       [] {});
}

// Makes another window the kept one and resets what was known about the old one's video. Reasons
// that do not start with "media" are turned away, as is the window already kept.
void Controller::switchKept(const WindowInfo& next, const std::string& reason, const std::optional<WindowInfo>& previous) {
    LightingState& L = lighting;
    if (!startsWith(reason, "media"))
        return;
    if (L.kept && L.kept->id == next.id && L.kept->pid == next.pid)
        return;
    logLine("video now in " + next.owner + " " + std::to_string(std::lround(next.bounds.width)) + "x" +
            std::to_string(std::lround(next.bounds.height)) + " [" + reason + "]");
    // Worked out before the dark mark and the pending id are reset below, as it depends on both.
    // It is true when the previous window was neither held dark nor waiting for its video.
    const bool hadVideo = previous && !(L.keptDark && L.keptDark->id == previous->id) &&
                          (!L.keptPendingVideoID || *L.keptPendingVideoID != previous->id);

    videoDetection().moveCenteredBack();
    bool closeWasPending = false;
    if (auto closing = scene.closing.find(next.id); closing != scene.closing.end()) {
        auto cancel = std::move(closing->second);
        scene.closing.erase(closing);
        closeWasPending = true;
        if (cancel)
            cancel();
    }
    L.keptDark.reset();
    L.keptMediaStoppedAt.reset();

    const bool floating = endsWith(reason, "floating player");
    std::optional<VideoFinder::Found> knownVideo;
    // A video already found for this window as an extra one is reused, unless its frame is empty.
    if (const auto extra = L.extraVideos.find(next.id); extra != L.extraVideos.end() && !extra->second.frame.isEmpty())
        knownVideo = extra->second;
    // The window waits for its video when only the video may be lit but its place is unknown. A
    // browser window without a known frame is pending; with one, that frame is revealed at once. A
    // floating player never waits.
    const bool pending = effectiveVideoOnly(m_platform.defaults) && m_platform.accessibility.isEnabled() && !floating &&
                         !knownVideo && (isBrowserApp(next.pid) || mediaReason(next.pid, "") == "browser audio");

    // A spot-lit window is already visible, and a pending one has no video frame to reveal yet.
    if (!scene.spot.count(next.id) && !pending) {
        const double H = firstScreenHeight(m_platform.screens.screens());
        revealWindow(next, toScreen(knownVideo ? knownVideo->frame : next.bounds, H));
    }

    const std::optional<WindowInfo> old = L.kept;
    L.kept = next;
    dropStaleVideo(old);
    L.keptReason = reason;
    if (VideoBarTrimmer* trimmer = videoDetection().barTrimmer())
        trimmer->forget(next.id);
    L.keptPendingVideoID = pending ? std::optional(next.id) : std::nullopt;
    L.video = knownVideo;
    keep.videoWalks = 0;
    // The distant past makes the last scan count as long ago, so the old window's scan time does
    // not carry over.
    keep.videoScannedAt = distantPast;
    keep.videoMissing.reset();
    keep.videoNotFound = false;
    L.videoPageLit = false;
    // Its close was cancelled above, so the spot entry would have nothing left to end it. It goes
    // only now because the reveal test still had to see it.
    if (closeWasPending)
        scene.spot.erase(next.id);

    // Skipped when the new window is pending and the old one showed no video. If the old one did,
    // the scene is laid out before the search so that the change shows without waiting for it.
    if (!pending || hadVideo)
        applyLitScene();
    // Comes after the kept window and its pending id are set, so that the search works on the new
    // window.
    findKeptVideo();
    sendPanelsBehindVideo();
}

} // namespace nokto
