// Leaving the black: the one way out of every black-out. It cancels a pending entry, completes a guided-tour
// demo, plays the wake effect, ends Custom mode and every piece of per-black-out state, stops Work Focus and
// logs the reason with the time the black was shown. It runs whether or not the black is shown.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "video/VideoDetection.h"
#include "status/StatusItem.h"
#include "modes/Modes.h"
#include "edges/ScreenEdges.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"

#include <cmath>

namespace nokto {

namespace {

std::string modeName(VelmMode mode) {
    switch (mode) {
    case VelmMode::work: return "Work Focus";
    case VelmMode::follow: return "Follow";
    case VelmMode::custom: return "Custom";
    case VelmMode::away: break;
    }
    return "Away";
}

} // namespace

void Controller::dismiss(const std::string& reason, SavedWorkFocus saved, WakeStyle style,
                         std::function<void()> completion) {
    // The tick follows the black going at its next step.
    wakeSleepingTick();
    if (blackout.tutorialDemoSession && *blackout.tutorialDemoSession == blackout.session) {
        blackout.tutorialDemoID.reset();
        blackout.tutorialDemoSession.reset();
        appWindows().publishTutorialDemo(false, "Your screens are back. Blackout demo complete.");
    }

    std::string text = reason;
    if (reason.rfind("input", 0) == 0) {
        text += "; mode " + modeName(currentMode()) + ", focus ";
        const bool inUse = blackout.workFocus.on || settings::spotlight.read(m_platform.defaults) ||
                           settings::focusMode.read(m_platform.defaults);
        if (!inUse)
            text += "not used";
        else if (focusExitsLive())
            text += "live";
        else
            text += "off (" + (blackout.focusWhyOff.empty() ? std::string("?") : blackout.focusWhyOff) + ")";
    }

    cancelEntryRetry();
    scene.pendingSceneCompletions.clear();
    scene.sceneEffectNonces.clear();

    WakeEffect effect = WakeEffect::instant;
    Seconds seconds = 0;
    if (style == WakeStyle::animated && !blackout.screenLocked && !blackout.displaysAsleep && isBlackShown()) {
        effect = effectiveWakeEffect();
        if (effect != WakeEffect::instant)
            seconds = effectSeconds(effect, EffectLeg::waking);
    }

    modes().pruneCustomReveals();
    appWindows().closeCustomPicker();
    if (effect != WakeEffect::instant && seconds > 0 && blackout.customRunning) {
        blackOverlay().fadeCustomCovers(seconds);
    } else {
        blackOverlay().hideCustomCovers();
    }
    blackOverlay().deactivateCoversRenderer();
    blackout.customRunning = false;
    blackout.customAway = false;

    blackOverlay().hide(effect, std::move(completion), seconds);
    scene.geometryMotion.stop();

    const Seconds now = m_platform.clock.uptime();
    blackout.dismissedAt = now;
    keep.videoNotFound = false;
    // The displays stay as they are: a wake by a command while they sleep must not make the black-out
    // lifecycle believe they are on.
    blackout.displaysAsleep = m_platform.screens.displaysAsleep().value_or(false);
    blackout.trialWakeEffect.reset();

    statusItem().recordRestedTime();
    videoDetection().moveCenteredBack();

    blackout.session += 1;
    clearLitWindows();
    lighting.chats.clear();
    lighting.newsLit.clear();
    lighting.newsLitScreens.clear();
    lighting.newsClosing.clear();
    activity().clearNews();
    scene.spot.clear();
    scene.closing.clear();

    if (blackout.workFocus.on) {
        logLine("work focus: stopped");
        if (saved == SavedWorkFocus::clear)
            clearSavedWorkFocus();
    }
    blackout.workFocus.clearAway();
    screenEdges().reset();
    resetSceneState();
    appWindows().publishWorkFocusOn(false);

    logLine("dismissed (" + text + ") after " +
            std::to_string(static_cast<long long>(std::trunc(now - blackout.shownAt))) + "s");
    // An open settings window whose refresh rests shows the screens back at once.
    appWindows().syncSettingsStatus();
}

void Controller::blackTakenDownElsewhere(const std::string& reason, Seconds secondsAgo) {
    if (!isBlackShown())
        return;
    dismiss(reason, SavedWorkFocus::clear, WakeStyle::instant);
    // The wake counts from when the black really went, so a black-out asked for since, while this thread
    // could not hear of it, is not taken for the wake's own echo and skipped.
    blackout.dismissedAt = m_platform.clock.uptime() - std::max<Seconds>(0, secondsAgo);
}

} // namespace nokto
