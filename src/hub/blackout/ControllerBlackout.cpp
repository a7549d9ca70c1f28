// Putting the black up: the black-out itself (which window stays lit for media, the per-black-out state,
// when the black was shown and how long input is ignored after it, the overlay with its going-dark effect,
// the follow-up work and the log line) and the "black out now" commands.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "modes/Modes.h"
#include "edges/ScreenEdges.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nokto {

namespace {

// The fraction is dropped, not rounded, so a width of 1279.6 is logged as 1279.
std::string wholeNumber(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

bool Controller::isBlackShown() const { return blackOverlay().isShown(); }

WakeEffect Controller::effectiveWakeEffect() const {
    return nokto::effectiveWakeEffect(m_platform.defaults, blackout.trialWakeEffect,
                                      motionPreference(appearance()));
}

Seconds Controller::effectSeconds(WakeEffect effect, EffectLeg leg) const {
    const double base = settings::effectSeconds.read(m_platform.defaults);
    const auto factors = durationFactors(effect);
    if (!factors)
        return base;
    return base / 0.4 * (leg == EffectLeg::goingDark ? factors->first : factors->second);
}

// The flag in memory and the stored settings have to go together; clearing only one would leave
// the two disagreeing about whether a saved Work Focus is still waiting.
void Controller::clearSavedWorkFocus() {
    blackout.pendingModeRestoration = false;
    settings::workFocusActive.write(m_platform.defaults, false);
    settings::workFocusStartedAt.remove(m_platform.defaults);
    settings::workFocusEndsAt.write(m_platform.defaults, std::nullopt);
}

bool Controller::modalWindowHoldsBlackOut(const std::string& what) {
    if (!appWindows().modalWindowShown()) {
        blackout.modalHoldLogged = false;
        return false;
    }
    // The exchange logs the wait once per hold, however often the black-out is retried. The flag
    // falls back only when a call finds no modal window, so the next hold is logged again.
    if (!std::exchange(blackout.modalHoldLogged, true))
        logLine(what + " waits: a window of ours asks for an answer first");
    return true;
}

// Without a geometry snapshot this only starts the scene entry and returns, so a caller must ask
// isBlackShown() afterwards instead of assuming that the black is up.
void Controller::blackOut(bool manual, const std::optional<std::string>& demoID) {
    // A manual black-out passes all of these conditions. The modal check stands last because it
    // logs, and so it speaks only when nothing else already holds the black-out back.
    if (!manual && (blackout.screenLocked || blackout.displaysAsleep || appWindows().settingsVisible() ||
                    modalWindowHoldsBlackOut("the automatic black-out")))
        return;
    // A demo's black-out counts only while that same demo is still the current one; a late call
    // for another demo is dropped.
    if (demoID && (!blackout.tutorialDemoID || *blackout.tutorialDemoID != *demoID))
        return;
    if (!scene.geometrySnapshot) {
        enterScene(demoID ? SceneEntryIntent::tutorial(*demoID) : SceneEntryIntent::blackOut(manual));
        return;
    }
    if (isBlackShown())
        return;
    const std::vector<ScreenInfo> screens = sceneCoveredScreens();
    if (screens.empty())
        return;

    blackout.pendingEscSettings = false;
    lighting.newsLitScreens.clear();
    resetSceneState();

    // Custom mode starts here only if neither Work Focus nor the spotlight is on. customAway is
    // set just on the change from not running to running, so a mode already under way keeps its
    // state.
    if (!blackout.workFocus.on && !settings::spotlight.read(m_platform.defaults) &&
        settings::focusMode.read(m_platform.defaults) && focusExitsLive()) {
        if (!blackout.customRunning)
            blackout.customAway = true;
        blackout.customRunning = true;
        modes().refreshCustomActions();
    }

    // The window kept lit for media.
    const KeptChoice kept = mediaKeptWindow();
    // The old window is copied first because dropStaleVideo runs after lighting.kept already holds
    // the new choice.
    const std::optional<WindowInfo> previous = lighting.kept;
    lighting.kept = kept.window;
    dropStaleVideo(previous);
    lighting.keptReason = kept.window ? kept.reason : std::string("none");
    lighting.keptDark.reset();
    lighting.keptPendingVideoID.reset();
    // 15 is the length of "floating player", so this tests the end of the reason. The size check
    // must come first: on a shorter string the subtraction would wrap and compare would throw.
    if (kept.window && kept.reason.rfind("media", 0) == 0 && effectiveVideoOnly(m_platform.defaults) &&
        m_platform.accessibility.isEnabled() &&
        !(kept.reason.size() >= 15 && kept.reason.compare(kept.reason.size() - 15, 15, "floating player") == 0) &&
        isBrowserApp(kept.window->pid)) {
        // A browser playing in another window than its preferred one: its video must still be found.
        const auto preferred = lighting.preferredMediaWindowByPID.find(kept.window->pid);
        if (preferred == lighting.preferredMediaWindowByPID.end() || preferred->second != kept.window->id) {
            const auto reason = lighting.mediaNow.reasons.find(kept.window->pid);
            const std::string why = reason == lighting.mediaNow.reasons.end() ? std::string() : reason->second;
            // Browser audio always leaves the video pending here, while a video power assertion
            // does so only if the process is not among the audio processes.
            if (why == "browser audio" ||
                (why == "video power assertion" && !lighting.mediaNow.audioPIDs.count(kept.window->pid)))
                lighting.keptPendingVideoID = kept.window->id;
        }
    }
    const WallTime now = m_platform.clock.now();
    blackout.shownAt = m_platform.clock.uptime();
    screenEdges().noteScreenshotToolAtBlackOut();

    const WakeEffect chosen = effectiveWakeEffect();
    const Seconds dark = effectSeconds(chosen, EffectLeg::goingDark);
    // With a going-dark time of 1 s, 0.6 is lifted to 1.2 s; 3 s gives 1.8 s, and 5 s is cut from
    // 3 to 2 s. An automatic black-out gets no grace.
    blackout.graceUntil = manual ? blackout.shownAt + std::clamp(0.6 * dark, 1.2, 2.0) : distantPast;

    // The new number lets work posted for an earlier black-out recognise that it is out of date.
    blackout.session += 1;
    const int session = blackout.session;
    scene.geometryReportAt.reset();
    resetGeometryStats();

    lighting.active = micKeepsCallsLit();
    const std::optional<WindowInfo> active = lighting.active;
    refreshAlwaysLitWindows();

    const std::vector<Lit> lit = litsOf(currentLit());
    // Custom mode shows its black at once, with zero seconds, whatever effect the user chose.
    const WakeEffect effect = blackout.customRunning ? WakeEffect::instant : chosen;
    const Seconds seconds = blackout.customRunning ? 0 : dark;
    const double level = settings::workFocusShade.read(m_platform.defaults);
    blackOverlay().show(screens, lit, effect, seconds, level);
    // An open settings window whose refresh rests shows the black at once.
    appWindows().syncSettingsStatus();

    if (blackout.customRunning) {
        std::vector<Rect> frames;
        for (const ScreenInfo& s : screens)
            frames.push_back(s.frame);
        blackOverlay().showCustomCovers(customCoverRects(), frames);
    }
    // performBlackOutNow leaves this flag when its entry is still being retried; the manual
    // black-out that finally succeeds uses it up here.
    if (manual && blackout.clearSavedWorkFocusOnShow && isBlackShown()) {
        blackout.clearSavedWorkFocusOnShow = false;
        clearSavedWorkFocus();
    }
    if (demoID && isBlackShown())
        blackout.tutorialDemoSession = session;

    blackout.restedFrom = now;
    if (!scene.fastTick)
        scheduleTick(true);

    std::string line = std::string("black out (") + (manual ? "manual" : "idle") + ")";
    if (level < 1)
        line += ", dim " + wholeNumber(level * 100) + "%";
    line += "; kept: ";
    line += kept.window ? kept.window->owner + " " + wholeNumber(kept.window->bounds.width) + "x" +
                              wholeNumber(kept.window->bounds.height)
                        : std::string("nothing");
    line += " [" + lighting.keptReason + "]";
    if (active)
        line += "; also lit while dictating: " + active->owner;
    logLine(line);

    findKeptVideo();
    scanExtraVideos();
    activity().clearNews();
    activity().startNewsWatch();
    activity().checkClaudeWaiting();
    // This comes after findKeptVideo because the area to be uncovered is the video's frame if one
    // is known, otherwise the whole kept window.
    sendPanelsBehindVideo();

    // The weak pointer is tested before any member is touched, since the controller may be gone by
    // the time the delayed call runs.
    std::weak_ptr<bool> alive = lifetime();
    m_platform.runLoop.postAfter(1.5, [alive, this, session] {
        if (auto a = alive.lock(); a && *a && blackout.session == session && isBlackShown())
            sendPanelsBehindVideo();
    });
    if (settings::centerVideo.read(m_platform.defaults))
        m_platform.runLoop.postAfter(1.5, [alive, this, session] {
            if (auto a = alive.lock(); a && *a && blackout.session == session)
                videoDetection().centerKeptWindow();
        });
}

void Controller::performBlackOutNow() {
    if (isBlackShown())
        return;
    if (m_platform.clock.uptime() - blackout.dismissedAt < 1) {
        logLine("black out now: skipped, under 1 s after the last wake");
        return;
    }
    // A saved Work Focus gives way to this black-out, but only once the black is actually up: a black-out
    // that cannot read the window list must not lose it.
    const bool pending = blackout.pendingModeRestoration;
    // A flag left by an earlier attempt must not clear the saved Work Focus during this one.
    blackout.clearSavedWorkFocusOnShow = false;
    blackOut(true);
    if (pending && isBlackShown())
        clearSavedWorkFocus();
    else if (pending && blackout.entryRetryContext && scene.entryRetryTimer && scene.entryRetryTimer->isValid())
        blackout.clearSavedWorkFocusOnShow = true;
    // This replaces the grace blackOut set: going dark in 0.8 s gives 1.5 s, in 2 s gives 2.5 s,
    // counted from now.
    const Seconds dark = effectSeconds(effectiveWakeEffect(), EffectLeg::goingDark);
    blackout.graceUntil = m_platform.clock.uptime() + std::max(dark + 0.5, 1.5);
}

} // namespace nokto
