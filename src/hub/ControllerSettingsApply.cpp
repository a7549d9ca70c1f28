// Applying changed settings: the controller keeps an applied copy of every setting that changes running
// state, and on each change of the store re-runs exactly what differs from its copy, in a fixed order.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "video/VideoDetection.h"
#include "modes/Modes.h"

#include "common/CoveredScreens.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "activity/ActivityMonitor.h"

#include <algorithm>

namespace nokto {

// Sets the baseline that the apply methods below compare against. A setting compared there but not
// copied here would look changed on the first pass. appliedCustomRestDark is not taken here; while
// it is empty, a running Custom mode counts as changed.
void Controller::takeAppliedSettings() {
    const Defaults& d = m_platform.defaults;
    app.appliedStayAwake = settings::stayAwake.read(d);
    app.appliedFollowOnClick = followOnClick(d);
    app.appliedEnabled = settings::enabled.read(d);
    blackout.appliedMinutes = static_cast<int>(settings::workFocusMinutes.read(d));
    blackout.appliedShade = settings::workFocusShade.read(d);
    app.appliedCenterVideo = settings::centerVideo.read(d);
    app.appliedMainScreen = settings::mainScreen.read(d);
    app.appliedRestBars = settings::restBrowserBars.read(d);
    app.appliedMonitorsOff = uncoveredScreenKeys(d, m_platform.screens);
    app.appliedMonitorsOn = settings::monitorsOn.read(d);
    app.appliedAllMedia = settings::allMedia.read(d);
    app.appliedKeepLastUsed = settings::keepLastUsed.read(d);
    app.appliedAlwaysLitApps = settings::alwaysLitApps.read(d);
    app.appliedAllFloating = settings::allFloating.read(d);
    app.appliedKeepCallsLit = settings::keepCallsLit.read(d);
    app.appliedNeverKeepLitApps = settings::neverKeepLitApps.read(d);
    app.appliedShowKeptWindowPill = effectiveShowKeptWindowPill(d);
    app.cropRevision = {effectiveVideoOnly(d), effectiveStreamLayout(d), 0};
}

// Runs the apply steps in order: mode, stay-awake, window settings, then lit apps. Each compares
// the store with its applied copies, so a notice that changed nothing relevant passes through with
// little work.
void Controller::defaultsChanged() {
    // A changed setting is followed at the very next step; the media pass decides anew too (pausing, stay
    // awake and the idle delay change what it holds), though nothing it reads changed.
    scene.stillMark.valid = false;
    scene.waitingTick.mediaPassOwed = true;
    wakeSleepingTick();
    unsettleWaitingTick();
    // A step can dismiss the black or run other callbacks, after which the controller may be gone.
    // The token is therefore tested between steps, before any member is used again; both an
    // expired and a false token stop the pass.
    std::weak_ptr<bool> alive = lifetime();
    auto live = [&alive] {
        auto a = alive.lock();
        return a && *a;
    };
    applyModeSettings();
    if (!live())
        return;
    const bool stayAwake = settings::stayAwake.read(m_platform.defaults);
    if (stayAwake != app.appliedStayAwake) {
        app.appliedStayAwake = stayAwake;
        const Seconds lastNews = activity().lastNews();
        // News counts as activity, so the shorter of the two times is used. At uptime 1000 with
        // news at 940 and the keyboard idle for 300 seconds, the idle time is min(300, 60) = 60.
        const double idle = std::min(keyboardActivity().seconds, m_platform.clock.uptime() - lastNews);
        activity().applyStayAwake(idle);
    }
    if (!live())
        return;
    applyWindowSettings();
    if (!live())
        return;
    applyLitAppSettings();
}

// Works in two halves. The first handles enabling, the mode log and the shade and needs no window
// scene; the second may call this method again inside one. The first half stores its copies before
// acting, so the nested call does not repeat it.
void Controller::applyModeSettings() {
    const Defaults& d = m_platform.defaults;
    BlackoutState& b = blackout;

    const bool enabled = settings::enabled.read(d);
    if (enabled != app.appliedEnabled) {
        app.appliedEnabled = enabled;
        if (enabled) {
            modes().applyWorkFocusState();
        } else if (isBlackShown()) {
            // Pausing keeps the saved Work Focus, unlike the dismissals further down that clear
            // it, so that applyWorkFocusState has it to work from when the program is enabled
            // again.
            dismiss("paused", SavedWorkFocus::keep, WakeStyle::animated);
        }
    }

    const bool focus = settings::focusMode.read(d);
    const bool follow = settings::spotlight.read(d);
    const bool onClick = followOnClick(d);
    std::string mode = b.workFocus.on ? "Work Focus" : follow ? "Follow" : focus ? "Custom" : "Away";
    if (!b.workFocus.on && follow)
        mode += onClick ? " (on click)" : " (hover)";
    if (mode != app.loggedMode) {
        app.loggedMode = mode;
        logLine("mode: " + mode);
    }

    const double shade = settings::workFocusShade.read(d);
    if (shade != b.appliedShade) {
        b.appliedShade = shade;
        if (isBlackShown())
            modes().fadeBlackPanels(shade);
    }

    const bool restDark = modes().customRestDark();
    const bool customChosen = !b.workFocus.on && !follow && focus;
    const std::int64_t minutes = settings::workFocusMinutes.read(d);
    const bool videoOnly = effectiveVideoOnly(d);
    const std::string layout = effectiveStreamLayout(d);
    const bool cropSame = app.cropRevision.videoOnly == videoOnly && app.cropRevision.layout == layout;
    // Leaves when nothing in the second half differs. A running Custom mode passes only if it is
    // still the chosen mode and its rest-dark value is known and equal.
    if (onClick == app.appliedFollowOnClick &&
        (!b.customRunning || (customChosen && app.appliedCustomRestDark && *app.appliedCustomRestDark == restDark)) &&
        minutes == b.appliedMinutes && cropSame)
        return;

    // The nested call must find scene.geometrySnapshot set, or it would recurse again. The applied
    // copies of the second half are still untouched here, so if the scene does not run, the
    // difference remains and is found at the next change.
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { applyModeSettings(); });
        return;
    }

    if (onClick != app.appliedFollowOnClick) {
        app.appliedFollowOnClick = onClick;
        if (!b.workFocus.on && follow) {
            // The closing actions are moved out and the member emptied before any of them runs, so
            // an action that touches scene.closing cannot disturb this loop.
            auto closing = std::move(scene.closing);
            scene.closing.clear();
            for (auto& [id, action] : closing)
                if (action)
                    action();
            scene.spot.clear();
            if (isBlackShown())
                applyLitScene();
        }
    }

    if (b.customRunning) {
        if (b.workFocus.on || follow || !focus) {
            dismiss("Custom mode changed", SavedWorkFocus::clear, WakeStyle::animated);
        } else if (!app.appliedCustomRestDark || *app.appliedCustomRestDark != restDark) {
            app.appliedCustomRestDark = restDark;
            refreshCustomCovers(false, false);
        }
    }

    if (minutes != b.appliedMinutes) {
        b.appliedMinutes = static_cast<int>(minutes);
        // Only a session with a known start has its timer recomputed, and the new end is written
        // to the store so that the stored value agrees with the running one.
        if (b.workFocus.on && b.workFocus.startedAt) {
            b.workFocus.applyMinutes(b.appliedMinutes);
            settings::workFocusEndsAt.write(m_platform.defaults, b.workFocus.endsAt);
        }
        // A shortened timer may already be over: with an end at 1500 and the clock at 2400, the
        // session is dismissed now. Custom then starts only if Work Focus really went off, Follow
        // is not chosen and Custom is.
        if (b.workFocus.endsAt && m_platform.clock.now() >= *b.workFocus.endsAt) {
            dismiss("work focus: changed timer ended", SavedWorkFocus::clear, WakeStyle::animated);
            if (!b.workFocus.on && !settings::spotlight.read(d) && settings::focusMode.read(d))
                startCustom(true);
        }
    }

    // Tested again because the early return above may have been passed for another reason, such as
    // changed minutes; found videos are then left as they are.
    if (app.cropRevision.videoOnly == videoOnly && app.cropRevision.layout == layout)
        return;
    // The generation only rises here. Switching videoOnly on and back off takes it from 0 to 2, so
    // the revision differs from the first one although its settings are equal.
    app.cropRevision = {videoOnly, layout, app.cropRevision.generation + 1};
    lighting.chats.clear();
    // A scan time in the distant past makes the last video scan count as long overdue.
    keep.videoScannedAt = distantPast;
    // Without video-only lighting, or with the whole layout, no found video region is needed, so
    // earlier results are dropped before the scene is lit again.
    if (!videoOnly || layout == "whole")
        forgetFoundVideo();
    if (isBlackShown()) {
        applyLitScene();
        findKeptVideo();
        scanExtraVideos();
    }
}

// Reads every setting first, works out which groups changed, stores the new copies and only then
// acts, in a scene when black is shown.
void Controller::applyWindowSettings() {
    const Defaults& d = m_platform.defaults;
    const bool centerVideo = settings::centerVideo.read(d);
    const std::string mainScreen = settings::mainScreen.read(d);
    const bool restBars = settings::restBrowserBars.read(d);
    const std::set<std::string> off = uncoveredScreenKeys(d, m_platform.screens);
    const std::set<std::string> on = settings::monitorsOn.read(d);
    const bool allMedia = settings::allMedia.read(d);
    const bool keepLastUsed = settings::keepLastUsed.read(d);
    const std::set<std::string> alwaysLit = settings::alwaysLitApps.read(d);
    const bool allFloating = settings::allFloating.read(d);

    // The main screen belongs to two groups: changing it sets both videoChanged and
    // screensChanged, so the screens are handled and the video is centred again or moved back.
    const bool videoChanged = centerVideo != app.appliedCenterVideo || mainScreen != app.appliedMainScreen;
    const bool screensChanged =
        off != app.appliedMonitorsOff || on != app.appliedMonitorsOn || mainScreen != app.appliedMainScreen;
    const bool litChanged = restBars != app.appliedRestBars || allMedia != app.appliedAllMedia ||
                            keepLastUsed != app.appliedKeepLastUsed || alwaysLit != app.appliedAlwaysLitApps ||
                            allFloating != app.appliedAllFloating;

    // Stored first, so a change is applied at most once.
    app.appliedCenterVideo = centerVideo;
    app.appliedMainScreen = mainScreen;
    app.appliedRestBars = restBars;
    app.appliedMonitorsOff = off;
    app.appliedMonitorsOn = on;
    app.appliedAllMedia = allMedia;
    app.appliedKeepLastUsed = keepLastUsed;
    app.appliedAlwaysLitApps = alwaysLit;
    app.appliedAllFloating = allFloating;

    if (screensChanged) {
        // Runs before the test for black, since the input scope follows the chosen screens even
        // when nothing is covered.
        updateInputScope();
        if (!isBlackShown())
            return;
        // With no screen left to cover, the whole black goes. The restoration flag must be set
        // before dismiss, which may end the very modes it is decided from.
        if (coveredScreens(uncoveredScreenKeys(d, m_platform.screens), d, m_platform.screens).empty()) {
            if (blackout.workFocus.on || blackout.customRunning)
                blackout.pendingModeRestoration = true;
            dismiss("no covered screen chosen", SavedWorkFocus::keep, WakeStyle::instant);
            return;
        }
    }
    if (!screensChanged && !isBlackShown())
        return;
    const bool ran = withWindowScene([this, screensChanged, litChanged, keepLastUsed, videoChanged, centerVideo] {
        centerMediaWindow(screensChanged, litChanged, keepLastUsed, videoChanged, centerVideo);
    });
    // Skipped while the black rests on a locked screen or sleeping displays: kept for the return.
    if (!ran && isBlackShown() && (blackout.screenLocked || blackout.displaysAsleep)) {
        // Owed flags are merged, not replaced: a screen change followed by a video change, both
        // during one lock, leaves both owed. No values are kept, as the applied copies already
        // hold the latest.
        AppState::OwedWindowSettings owed = app.owedWindowSettings.value_or(AppState::OwedWindowSettings{});
        owed.screensChanged = owed.screensChanged || screensChanged;
        owed.litChanged = owed.litChanged || litChanged;
        owed.videoChanged = owed.videoChanged || videoChanged;
        app.owedWindowSettings = owed;
    }
}

// Called when the displays wake and when the session unlocks. Both conditions must be over, so
// displays waking on a still locked screen leave the work owed until the unlock.
void Controller::applyOwedWindowSettings() {
    if (!app.owedWindowSettings || blackout.screenLocked || blackout.displaysAsleep)
        return;
    const AppState::OwedWindowSettings owed = *app.owedWindowSettings;
    // Cleared before acting, so a nested call cannot apply the same debt twice.
    app.owedWindowSettings.reset();
    if (!isBlackShown())
        return; // the next black takes the values from the readers
    if (owed.screensChanged &&
        coveredScreens(uncoveredScreenKeys(m_platform.defaults, m_platform.screens), m_platform.defaults,
                       m_platform.screens)
            .empty()) {
        if (blackout.workFocus.on || blackout.customRunning)
            blackout.pendingModeRestoration = true;
        dismiss("no covered screen chosen", SavedWorkFocus::keep, WakeStyle::instant);
        return;
    }
    withWindowScene([this, owed] {
        centerMediaWindow(owed.screensChanged, owed.litChanged, app.appliedKeepLastUsed, owed.videoChanged,
                          app.appliedCenterVideo);
    });
}

void Controller::applyLitAppSettings() {
    const Defaults& d = m_platform.defaults;
    const bool keepCallsLit = settings::keepCallsLit.read(d);
    const std::set<std::string> neverKeepLit = settings::neverKeepLitApps.read(d);
    const bool pill = effectiveShowKeptWindowPill(d);
    if (pill != app.appliedShowKeptWindowPill) {
        app.appliedShowKeptWindowPill = pill;
        if (!pill) {
            if (keep.pill)
                keep.pill->hide();
        } else if (isBlackShown()) {
            placeKeptWindowPill(m_platform.clock.now());
        }
    }
    // The pill is settled above on its own; only the two lists that decide which window is kept
    // lead on to a fresh media reading.
    if (keepCallsLit == app.appliedKeepCallsLit && neverKeepLit == app.appliedNeverKeepLitApps)
        return;
    app.appliedKeepCallsLit = keepCallsLit;
    app.appliedNeverKeepLitApps = neverKeepLit;
    // Read anew before the kept window is refreshed, so that the choice uses media judged under
    // the new settings. This happens without black too.
    lighting.mediaNow = readMediaNow();
    if (isBlackShown())
        refreshKeptWindow();
}

void Controller::centerMediaWindow(bool screensChanged, bool litChanged, bool keepLastUsed, bool videoChanged,
                                   bool centerVideo) {
    if (litChanged) {
        const std::optional<WindowInfo> previous = lighting.kept;
        // The rfind call tests for a prefix: a reason starting with "media" survives, while a
        // window kept for another reason is let go once keepLastUsed is off.
        if (lighting.kept && lighting.keptReason.rfind("media", 0) != 0 && !keepLastUsed) {
            lighting.kept.reset();
            lighting.keptReason.clear();
        }
        if (!lighting.kept) {
            const KeptChoice choice = mediaKeptWindow();
            if (choice.window) {
                lighting.kept = choice.window;
                lighting.keptReason = choice.reason;
            }
        }
        // Windows are compared by id. If the earlier one was dropped or replaced, its video must
        // not stay attached to the new choice.
        if (previous && (!lighting.kept || lighting.kept->id != previous->id))
            dropStaleVideo(previous);
    }
    if (screensChanged || litChanged)
        applyLitScene();
    if (videoChanged) {
        if (centerVideo)
            videoDetection().centerAgain();
        else
            videoDetection().moveCenteredBack();
    }
}

// The zoom anchors go together with the videos they belong to, and videoNotFound is reset so that
// an old failed search is not reported for the new settings.
void Controller::forgetFoundVideo() {
    lighting.video.reset();
    lighting.extraVideos.clear();
    keep.keptZoomAnchor.reset();
    keep.extraZoomAnchors.clear();
    keep.videoNotFound = false;
}

void Controller::refreshKeptWindow() {
    withWindowScene([this] { refreshKept(); });
}

} // namespace nokto
