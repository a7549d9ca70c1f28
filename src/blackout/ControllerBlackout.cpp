// Putting the black up: the black-out itself (which window stays lit for media, the per-black-out state,
// when the black was shown and how long input is ignored after it, the overlay with its going-dark effect,
// the follow-up work and the log line) and the "black out now" commands.
#include "app/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "blackout/HookCalls.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Drops the fraction rather than rounding, so 639.9 gives "639".
std::string wholeNumber(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

} // namespace

bool Controller::isBlackShown() const { return blackOverlay().isShown(); }

WakeEffect Controller::effectiveWakeEffect() const {
    return nokto::effectiveWakeEffect(m_platform.defaults, blackout.trialWakeEffect,
                                      motionPreference(m_platform.workspace));
}

// The factors are relative to a base of 0.4 s, so the base is divided by 0.4 before the factor for
// the leg is applied: a base of 0.8 s and a factor of 0.5 give 1.0 s. An effect without factors
// lasts the base time for both legs.
Seconds Controller::effectSeconds(WakeEffect effect, EffectLeg leg) const {
    const double base = effectiveEffectSeconds(m_platform.defaults);
    const auto factors = durationFactors(effect);
    if (!factors)
        return base;
    return base / 0.4 * (leg == EffectLeg::goingDark ? factors->first : factors->second);
}

// Clears the pending flag together with the stored values, so that neither the running program nor
// the saved settings still ask for the old Work Focus.
void Controller::clearSavedWorkFocus() {
    blackout.pendingModeRestoration = false;
    m_platform.defaults.set("workFocusActive", Value(false));
    m_platform.defaults.remove("workFocusStartedAt");
    storeWorkFocusEndsAt(m_platform.defaults, std::nullopt);
}

// Refusals come first, then the per-black-out state, then the overlay, then the follow-up scans.
// It returns nothing, so a caller that must know whether the black came up asks isBlackShown
// afterwards.
void Controller::blackOut(bool manual, const std::optional<std::string>& demoID) {
    BlackoutHooks& h = blackout.hooks;
    // These conditions hold back only an automatic black-out; a manual one goes ahead despite
    // them.
    if (!manual && (blackout.screenLocked || blackout.displaysAsleep || hook::ask(h.settingsVisible, false) ||
                    hook::ask(h.modalWindowShown, false)))
        return;
    // A demo request is dropped when the tutorial has since ended or moved on to another demo.
    if (demoID && (!blackout.tutorialDemoID || *blackout.tutorialDemoID != *demoID))
        return;
    // Without a geometry snapshot the request is handed to the scene entry, and the intent carries
    // the demo or the manual flag along.
    if (!scene.geometrySnapshot) {
        enterScene(demoID ? SceneEntryIntent::tutorial(*demoID) : SceneEntryIntent::blackOut(manual));
        return;
    }
    if (isBlackShown())
        return;
    // The last early return. Up to here the kept window, the session number and the grace are
    // unchanged, so a refused call leaves them as they were.
    const std::vector<ScreenInfo> screens = sceneCoveredScreens();
    if (screens.empty())
        return;

    blackout.pendingEscSettings = false;
    lighting.newsLitScreens.clear();
    hook::run(h.resetSceneState);

    if (!blackout.workFocus.on && !modeSwitch(m_platform.defaults, "spotlight") &&
        modeSwitch(m_platform.defaults, "focusMode") && focusExitsLive()) {
        // Set only when Custom was not running yet, so a black-out during a running Custom mode
        // keeps its present away state.
        if (!blackout.customRunning)
            blackout.customAway = true;
        blackout.customRunning = true;
        hook::run(h.refreshCustomActions);
    }

    // The window kept lit for media.
    const KeptChoice kept = hook::ask(h.chooseKeptWindow, KeptChoice{});
    // Saved before the new choice overwrites it, because dropStaleVideo needs the old window while
    // lighting.kept already holds the new one.
    const std::optional<WindowInfo> previous = lighting.kept;
    lighting.kept = kept.window;
    hook::run(h.dropStaleVideo, previous);
    lighting.keptReason = kept.window ? kept.reason : std::string("none");
    lighting.keptDark.reset();
    lighting.keptPendingVideoID.reset();
    // The first test is for a reason that starts with "media", the later one for a reason ending
    // in "floating player", which is 15 characters long. The size check keeps the subtraction from
    // wrapping on shorter reasons.
    if (kept.window && kept.reason.rfind("media", 0) == 0 && effectiveVideoOnly(m_platform.defaults) &&
        m_platform.input.isTrusted() &&
        !(kept.reason.size() >= 15 && kept.reason.compare(kept.reason.size() - 15, 15, "floating player") == 0) &&
        hook::ask(lighting.hooks.isBrowserPID, false, kept.window->pid)) {
        // A browser playing in another window than its preferred one: its video must still be found.
        const auto preferred = lighting.preferredMediaWindowByPID.find(kept.window->pid);
        if (preferred == lighting.preferredMediaWindowByPID.end() || preferred->second != kept.window->id) {
            const auto reason = lighting.mediaNow.reasons.find(kept.window->pid);
            const std::string why = reason == lighting.mediaNow.reasons.end() ? std::string() : reason->second;
            // A power assertion counts only if the process has no audio of its own listed.
            if (why == "browser audio" ||
                (why == "video power assertion" && !lighting.mediaNow.audioPIDs.count(kept.window->pid)))
                lighting.keptPendingVideoID = kept.window->id;
        }
    }
    const WallTime now = m_platform.clock.now();
    blackout.shownAt = now;
    hook::run(h.noteScreenshotToolAtBlackOut);

    const WakeEffect chosen = effectiveWakeEffect();
    const Seconds dark = effectSeconds(chosen, EffectLeg::goingDark);
    // A manual black-out ignores input for 60% of the effect, kept between 1.2 and 2 s: 0.4 s of
    // effect gives 1.2, 2.5 s gives 1.5 and 4 s gives 2. An automatic one has no grace, so input
    // can wake it at once.
    blackout.graceUntil = manual ? blackout.shownAt + std::clamp(0.6 * dark, 1.2, 2.0) : distantPast;

    // Delayed tasks compare this number with their own copy to tell whether their black-out is
    // still the current one.
    blackout.session += 1;
    const int session = blackout.session;
    scene.geometryReportAt.reset();
    resetGeometryStats();

    lighting.active = hook::ask(h.micKeepsCallsLit, std::optional<WindowInfo>{});
    const std::optional<WindowInfo> active = lighting.active;
    hook::run(h.refreshAlwaysLitNow);

    // Asked after the kept, dictation and always-lit windows are refreshed, so the list reflects
    // this black-out and not the last.
    const std::vector<Lit> lit = hook::ask(h.currentLit, std::vector<Lit>{});
    // With Custom running the black appears at once, and its covers are put up right after it.
    const WakeEffect effect = blackout.customRunning ? WakeEffect::instant : chosen;
    const Seconds seconds = blackout.customRunning ? 0 : dark;
    const double level = effectiveWorkFocusShade(m_platform.defaults);
    hook::run(h.showBlack, screens, lit, effect, seconds, level);

    if (blackout.customRunning) {
        std::vector<Rect> frames;
        for (const ScreenInfo& s : screens)
            frames.push_back(s.frame);
        blackOverlay().showCustomCovers(customCoverRects(), frames);
    }
    // Carries out what performBlackOutNow left for a delayed entry: the saved Work Focus is
    // dropped only now that the black is up.
    if (manual && blackout.clearSavedWorkFocusOnShow && isBlackShown()) {
        blackout.clearSavedWorkFocusOnShow = false;
        clearSavedWorkFocus();
    }
    if (demoID && isBlackShown())
        blackout.tutorialDemoSession = session;

    blackout.restedFrom = now;
    if (!scene.fastTick)
        scheduleTick(true);

    // At a level of 0.5 with nothing kept, a manual black-out logs "black out (manual), dim 50%;
    // kept: nothing [none]".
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

    hook::run(h.findKeptVideo);
    hook::run(h.scanExtraVideos);
    hook::run(h.clearNews);
    hook::run(h.startNewsWatch);
    hook::run(h.checkClaudeWaiting);
    hook::run(h.sendPanelsBehindVideo);

    std::weak_ptr<bool> alive = lifetime();
    // The lifetime flag is tested before any member is read, since the controller may be gone
    // after 1.5 s. The session test stops a task of an ended black-out from acting on a newer one.
    m_platform.runLoop.postAfter(1.5, [alive, this, session] {
        if (auto a = alive.lock(); a && *a && blackout.session == session && isBlackShown())
            hook::run(blackout.hooks.sendPanelsBehindVideo);
    });
    if (storedBool(m_platform.defaults, "centerVideo"))
        m_platform.runLoop.postAfter(1.5, [alive, this, session] {
            if (auto a = alive.lock(); a && *a && blackout.session == session)
                videoDetection().centerKeptWindow();
        });
}

void Controller::performBlackOutNow() {
    if (isBlackShown())
        return;
    const WallTime now = m_platform.clock.now();
    // A request 0.6 s after a wake is skipped; one at exactly 1 s goes through.
    if (now - blackout.dismissedAt < 1) {
        logLine("black out now: skipped, under 1 s after the last wake");
        return;
    }
    // A saved Work Focus gives way to this black-out, but only once the black is actually up: a black-out
    // that cannot read the window list must not lose it.
    const bool pending = blackout.pendingModeRestoration;
    // Reset first, so that a request left from an earlier attempt cannot make blackOut drop the
    // saved Work Focus. It is set again below only if the black is not up but a scene entry is
    // still retrying.
    blackout.clearSavedWorkFocusOnShow = false;
    blackOut(true);
    if (pending && isBlackShown())
        clearSavedWorkFocus();
    else if (pending && blackout.entryRetryContext && scene.entryRetryTimer && scene.entryRetryTimer->isValid())
        blackout.clearSavedWorkFocusOnShow = true;
    // Replaces the grace that blackOut set, so it must come after that call. It lasts at least 1.5
    // s: an effect of 0.4 s gives 1.5, one of 2 s gives 2.5.
    const Seconds dark = effectSeconds(effectiveWakeEffect(), EffectLeg::goingDark);
    blackout.graceUntil = m_platform.clock.now() + std::max(dark + 0.5, 1.5);
}

} // namespace nokto
