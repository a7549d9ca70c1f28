// Applying changed settings: the controller keeps an applied copy of every setting that changes running
// state, and on each change of the store re-runs exactly what differs from its copy, in a fixed order.
#include "app/Controller.h"

#include "common/CoveredScreens.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "activity/ActivityMonitor.h"

#include <algorithm>

namespace nokto {

namespace {

std::string mainScreenText(const Defaults& d) { return storedText(d, "mainScreen").value_or(""); }

} // namespace

// Each copy is taken with the same reader and default that the apply methods compare with. If the
// two differed, the first defaultsChanged would see a change nobody made. No hook runs here.
void Controller::takeAppliedSettings() {
    const Defaults& d = m_platform.defaults;
    app.appliedStayAwake = storedBoolOrTrue(d, "stayAwake");
    app.appliedFollowOnClick = followOnClick(d);
    app.appliedEnabled = storedBoolOrTrue(d, "enabled");
    blackout.appliedMinutes = static_cast<int>(effectiveWorkFocusMinutes(d));
    blackout.appliedShade = effectiveWorkFocusShade(d);
    app.appliedCenterVideo = videoOption(d, "centerVideo");
    app.appliedMainScreen = mainScreenText(d);
    app.appliedRestBars = videoOption(d, "restBrowserBars");
    app.appliedMonitorsOff = uncoveredScreenKeys(d, m_platform.screens);
    app.appliedMonitorsOn = storedStringSet(d, "monitorsOn");
    app.appliedAllMedia = wakeOption(d, "allMedia");
    app.appliedKeepLastUsed = storedBool(d, "keepLastUsed");
    app.appliedAlwaysLitApps = storedStringSet(d, "alwaysLitApps");
    app.appliedAllFloating = videoOption(d, "allFloating");
    app.appliedKeepCallsLit = storedBool(d, "keepCallsLit");
    app.appliedNeverKeepLitApps = storedStringSet(d, "neverKeepLitApps");
    app.appliedShowKeptWindowPill = effectiveShowKeptWindowPill(d);
    app.cropRevision = {effectiveVideoOnly(d), effectiveStreamLayout(d), 0};
}

// Each step can run hooks and dismissals that may end the controller, so the lifetime flag is held
// weakly in a local and checked before the next step touches a member. The check itself reads only
// locals, so it also works once the controller is gone.
void Controller::defaultsChanged() {
    std::weak_ptr<bool> alive = lifetime();
    auto live = [&alive] {
        auto a = alive.lock();
        return a && *a;
    };
    applyModeSettings();
    if (!live())
        return;
    const bool stayAwake = storedBoolOrTrue(m_platform.defaults, "stayAwake");
    if (stayAwake != app.appliedStayAwake) {
        app.appliedStayAwake = stayAwake;
        const WallTime lastNews = activity().lastNews();
        // The smaller value wins, so recent news counts like a recent key press: with 300 s from
        // the keyboard and news 20 s ago, the hook is given 20.
        const double idle = std::min(keyboardActivity().seconds, m_platform.clock.now() - lastNews);
        if (app.hooks.applyStayAwake)
            app.hooks.applyStayAwake(idle);
    }
    if (!live())
        return;
    applyWindowSettings();
    if (!live())
        return;
    applyLitAppSettings();
}

// Works in two parts. The enabled switch, the logged mode and the shade are applied straight away;
// the rest may need a window scene, so this method can call itself inside one. The first part
// records its values before acting, so the second pass finds nothing left to do there.
void Controller::applyModeSettings() {
    const Defaults& d = m_platform.defaults;
    BlackoutState& b = blackout;

    const bool enabled = storedBoolOrTrue(d, "enabled");
    if (enabled != app.appliedEnabled) {
        app.appliedEnabled = enabled;
        if (enabled) {
            if (app.hooks.applyWorkFocusState)
                app.hooks.applyWorkFocusState();
        } else if (isBlackShown()) {
            // A pause keeps the saved Work Focus, unlike the mode change and the ended timer
            // further down, which clear it.
            dismiss("paused", SavedWorkFocus::keep, WakeStyle::animated);
        }
    }

    const bool focus = modeSwitch(d, "focusMode");
    const bool follow = modeSwitch(d, "spotlight");
    const bool onClick = followOnClick(d);
    // Work Focus outranks Follow, and Follow outranks Custom: with both "spotlight" and
    // "focusMode" on, the mode is "Follow", extended by the click or hover variant.
    std::string mode = b.workFocus.on ? "Work Focus" : follow ? "Follow" : focus ? "Custom" : "Away";
    if (!b.workFocus.on && follow)
        mode += onClick ? " (on click)" : " (hover)";
    if (mode != app.loggedMode) {
        app.loggedMode = mode;
        logLine("mode: " + mode);
    }

    const double shade = effectiveWorkFocusShade(d);
    if (shade != b.appliedShade) {
        b.appliedShade = shade;
        if (isBlackShown() && b.hooks.fadeBlackPanels)
            b.hooks.fadeBlackPanels(shade);
    }

    const bool restDark = b.hooks.customRestDark ? b.hooks.customRestDark() : true;
    const bool customChosen = !b.workFocus.on && !follow && focus;
    const std::int64_t minutes = effectiveWorkFocusMinutes(d);
    const bool videoOnly = effectiveVideoOnly(d);
    const std::string layout = effectiveStreamLayout(d);
    const bool cropSame = app.cropRevision.videoOnly == videoOnly && app.cropRevision.layout == layout;
    // Leaves before any scene is requested when nothing below would act. While Custom runs, this
    // also requires that it is still the chosen mode and that its rest setting was applied before
    // and is unchanged; an empty appliedCustomRestDark counts as a difference.
    if (onClick == app.appliedFollowOnClick &&
        (!b.customRunning || (customChosen && app.appliedCustomRestDark && *app.appliedCustomRestDark == restDark)) &&
        minutes == b.appliedMinutes && cropSame)
        return;

    // The steps below need window geometry while the black is shown. None of their applied copies
    // has been updated yet, so if the scene is not run, the next change of the store finds the
    // same differences again.
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { applyModeSettings(); });
        return;
    }

    if (onClick != app.appliedFollowOnClick) {
        app.appliedFollowOnClick = onClick;
        if (!b.workFocus.on && follow) {
            // The actions are moved out and the member emptied before any of them runs, so an
            // action that changes scene.closing cannot disturb this loop. They finish before the
            // spot is cleared and the scene is lit again under the new click or hover rule.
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
        // Custom ends as soon as a higher-ranking mode takes over or its own switch goes off.
        // Otherwise only a changed rest setting matters, and the covers are refreshed without
        // ending the mode.
        if (b.workFocus.on || follow || !focus) {
            dismiss("Custom mode changed", SavedWorkFocus::clear, WakeStyle::animated);
        } else if (!app.appliedCustomRestDark || *app.appliedCustomRestDark != restDark) {
            app.appliedCustomRestDark = restDark;
            refreshCustomCovers(false, false);
        }
    }

    if (minutes != b.appliedMinutes) {
        b.appliedMinutes = static_cast<int>(minutes);
        if (b.workFocus.on && b.workFocus.startedAt) {
            // The end is counted from the start of the session, not from now. A session started at
            // 1000 and changed to 25 minutes ends at 2500, so at 2600 the check below ends it at
            // once. Below one minute there is no end, and that is stored too.
            if (minutes >= 1)
                b.workFocus.endsAt = *b.workFocus.startedAt + static_cast<double>(minutes) * 60.0;
            else
                b.workFocus.endsAt.reset();
            storeWorkFocusEndsAt(m_platform.defaults, b.workFocus.endsAt);
        }
        if (b.workFocus.endsAt && m_platform.clock.now() >= *b.workFocus.endsAt) {
            dismiss("work focus: changed timer ended", SavedWorkFocus::clear, WakeStyle::animated);
            // The switches are read again rather than taken from focus and follow above, because
            // dismiss may have changed the state in between. Custom follows only when neither Work
            // Focus nor Follow claims the screen.
            if (!b.workFocus.on && !modeSwitch(d, "spotlight") && modeSwitch(d, "focusMode"))
                startCustom(true);
        }
    }

    // Checked again because a click, Custom or timer change also gets this far, and must not drop
    // the chats or the found video.
    if (app.cropRevision.videoOnly == videoOnly && app.cropRevision.layout == layout)
        return;
    // The generation grows with each change, so switching to another layout and back gives 2 after
    // 0, although the pair of values is the same as at first.
    app.cropRevision = {videoOnly, layout, app.cropRevision.generation + 1};
    lighting.chats.clear();
    if (!videoOnly || layout == "whole") {
        if (app.hooks.forgetFoundVideo)
            app.hooks.forgetFoundVideo();
    }
    if (isBlackShown()) {
        applyLitScene();
        if (b.hooks.findKeptVideo)
            b.hooks.findKeptVideo();
        if (b.hooks.scanExtraVideos)
            b.hooks.scanExtraVideos();
    }
}

// Sorts nine settings into three flags for one hook call. The main screen counts both as a video
// change and as a screen change.
void Controller::applyWindowSettings() {
    const Defaults& d = m_platform.defaults;
    const bool centerVideo = videoOption(d, "centerVideo");
    const std::string mainScreen = mainScreenText(d);
    const bool restBars = videoOption(d, "restBrowserBars");
    const std::set<std::string> off = uncoveredScreenKeys(d, m_platform.screens);
    const std::set<std::string> on = storedStringSet(d, "monitorsOn");
    const bool allMedia = wakeOption(d, "allMedia");
    const bool keepLastUsed = storedBool(d, "keepLastUsed");
    const std::set<std::string> alwaysLit = storedStringSet(d, "alwaysLitApps");
    const bool allFloating = videoOption(d, "allFloating");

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
        // The input scope follows the screen choice even with no black shown; everything after it
        // concerns a shown black.
        updateInputScope();
        if (!isBlackShown())
            return;
        if (coveredScreens(uncoveredScreenKeys(d, m_platform.screens), d, m_platform.screens).empty()) {
            // Noted before dismiss, while the mode flags still tell that a mode was running.
            if (blackout.workFocus.on || blackout.customRunning)
                blackout.pendingModeRestoration = true;
            dismiss("no covered screen chosen", SavedWorkFocus::keep, WakeStyle::instant);
            return;
        }
    }
    // Past this point the black is shown. The hook is then called even if all three flags are
    // false, so it has to go by the flags.
    if (!screensChanged && !isBlackShown())
        return;
    const bool ran = withWindowScene([this, screensChanged, litChanged, keepLastUsed, videoChanged, centerVideo] {
        if (app.hooks.centerMediaWindow)
            app.hooks.centerMediaWindow(screensChanged, litChanged, keepLastUsed, videoChanged, centerVideo);
    });
    // Skipped while the black rests on a locked screen or sleeping displays: kept for the return.
    if (!ran && isBlackShown() && (blackout.screenLocked || blackout.displaysAsleep)) {
        // The applied copies already hold the new values, so a later comparison would find
        // nothing; these flags are the only record of the work. They add up: a main screen change
        // followed by an allMedia change while locked leaves all three set.
        AppState::OwedWindowSettings owed = app.owedWindowSettings.value_or(AppState::OwedWindowSettings{});
        owed.screensChanged = owed.screensChanged || screensChanged;
        owed.litChanged = owed.litChanged || litChanged;
        owed.videoChanged = owed.videoChanged || videoChanged;
        app.owedWindowSettings = owed;
    }
}

void Controller::applyOwedWindowSettings() {
    // Waits until the screen is unlocked and the displays are awake; until both hold, the owed
    // flags stay as they are.
    if (!app.owedWindowSettings || blackout.screenLocked || blackout.displaysAsleep)
        return;
    const AppState::OwedWindowSettings owed = *app.owedWindowSettings;
    // Emptied before acting, so a call made from within dismiss or the hook does not apply the
    // same work twice.
    app.owedWindowSettings.reset();
    if (!isBlackShown())
        return; // the next black takes the values from the readers
    // Asked again with the present screens, as the answer may have changed since the flags were
    // noted.
    if (owed.screensChanged &&
        coveredScreens(uncoveredScreenKeys(m_platform.defaults, m_platform.screens), m_platform.defaults,
                       m_platform.screens)
            .empty()) {
        if (blackout.workFocus.on || blackout.customRunning)
            blackout.pendingModeRestoration = true;
        dismiss("no covered screen chosen", SavedWorkFocus::keep, WakeStyle::instant);
        return;
    }
    // Only the flags were kept, so the values come from the applied copies: after several changes
    // during the lock, the latest one counts.
    withWindowScene([this, owed] {
        if (app.hooks.centerMediaWindow)
            app.hooks.centerMediaWindow(owed.screensChanged, owed.litChanged, app.appliedKeepLastUsed,
                                        owed.videoChanged, app.appliedCenterVideo);
        else if (owed.screensChanged || owed.litChanged)
            applyLitScene();
    });
}

void Controller::applyLitAppSettings() {
    const Defaults& d = m_platform.defaults;
    const bool keepCallsLit = storedBool(d, "keepCallsLit");
    const std::set<std::string> neverKeepLit = storedStringSet(d, "neverKeepLitApps");
    const bool pill = effectiveShowKeptWindowPill(d);
    if (pill != app.appliedShowKeptWindowPill) {
        app.appliedShowKeptWindowPill = pill;
        // Hiding is not tied to a shown black, but placing is.
        if (!pill) {
            if (app.hooks.hideKeptWindowPill)
                app.hooks.hideKeptWindowPill();
        } else if (isBlackShown() && app.hooks.placeKeptWindowPill) {
            app.hooks.placeKeptWindowPill();
        }
    }
    if (keepCallsLit == app.appliedKeepCallsLit && neverKeepLit == app.appliedNeverKeepLitApps)
        return;
    app.appliedKeepCallsLit = keepCallsLit;
    app.appliedNeverKeepLitApps = neverKeepLit;
    // Media is read even with no black shown, and before the kept window is refreshed, so that the
    // refresh can work from a reading made under the new settings.
    if (app.hooks.readMediaNow)
        app.hooks.readMediaNow();
    if (isBlackShown() && app.hooks.refreshKeptWindow)
        app.hooks.refreshKeptWindow();
}

} // namespace nokto
