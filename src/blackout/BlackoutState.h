#pragma once

// Black-out (src/blackout/): the black-out lifecycle's state and rules: the idle delay, what wakes the
// black and what keeps it, secure input, the launcher panel. The hub runs the lifecycle in src/hub/blackout/
// (entering, the still black, input while black, dismissing).

#include "blackout/BlackoutDelay.h"
#include "blackout/DismissOptions.h"
#include "blackout/KeyboardActivity.h"
#include "blackout/SecureInputOwner.h"
#include "blackout/WakeJudgement.h"
#include "blackout/EntryRetryContext.h"
#include "blackout/KeyActivity.h"
#include "blackout/ScopedActivity.h"
#include "common/WakeEffect.h"
#include "modes/VelmMode.h"
#include "modes/WorkFocus.h"
#include "platform/Clock.h"
#include "platform/Input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The controller's state of the black-out lifecycle: entering and leaving the black, the idle measure and
// the exits while black. Main thread only. Its times are uptime, so that a clock set back or ahead neither
// holds back nor hurries a black-out, a wake or a grace; only `restedFrom` is a date, since the rested time is
// counted per calendar day.
struct BlackoutState {
    // Scene entry.
    std::optional<EntryRetryContext> entryRetryContext;
    bool pendingModeRestoration = false; // a saved Work Focus waits to be restored
    bool clearSavedWorkFocusOnShow = false; // "black out now" replaces it once its black is up

    // The black and its wake.
    Seconds shownAt = distantPast;
    Seconds graceUntil = distantPast; // input before this does not wake
    Seconds dismissedAt = distantPast;
    Seconds holdBlackUntil = distantPast; // no automatic black-out before this
    std::optional<WallTime> restedFrom;
    int session = 0; // raised at every black-out and every wake
    // The session's lock and the displays' sleep as last seen; the launch wiring's observers keep them.
    bool screenLocked = false;
    bool displaysAsleep = false;
    // A modal window of ours held a black-out back and the log said so; cleared once none is open.
    bool modalHoldLogged = false;

    // Demos and trials.
    std::optional<std::string> tutorialDemoID;
    std::optional<int> tutorialDemoSession;
    std::optional<WakeEffect> trialWakeEffect; // while set, the effect of both going dark and waking
    bool trialAwaitingEntry = false;           // the trial's black-out waits on a retrying scene entry

    // Modes as far as their entries go.
    bool customRunning = false;
    bool customAway = false;
    WorkFocus workFocus;
    int appliedMinutes = 0;
    double appliedShade = 1;

    // Idle measure and input scope.
    Exits::KeyActivity keyActivity;
    ScopedActivity scopedActivity;
    Seconds lastRealKey = distantPast;
    bool scoped = false;
    std::vector<Rect> coveredFrames;
    Seconds coveredInput = distantPast;
    std::optional<MonitorId> globalPointerMonitor;
    std::optional<MonitorId> localPointerMonitor;
    struct FrontOnCovered {
        Seconds at = distantPast;
        bool on = true;
    } frontOnCovered;

    // Keyboard watch and Escape three times.
    std::optional<MonitorId> keyMonitor;
    std::optional<MonitorId> localKeyMonitor;
    std::optional<MonitorId> escTap;
    Seconds lastEscTapAttempt = -60;
    bool escTapFailureLogged = false;
    std::vector<Seconds> escapes;
    struct LastEscape {
        Seconds at = distantPast;
        std::string source;
    } lastEsc;
    Seconds escExitAt = distantPast;
    bool pendingEscSettings = false;
    Seconds menuKeyCooldownUntil = distantPast;

    // Input while black.
    std::vector<std::int32_t> captureToolPIDs; // the screenshot tool's processes at the last check
    std::string captureToolSeen;               // its windows last logged
    std::optional<Seconds> captureStart;
    Seconds captureUntil = distantPast;
    Seconds captureEndedAt = distantPast;
    Seconds awayVideoPointerGraceUntil = distantPast;
    Seconds videoControlGraceUntil = distantPast;
    int mcSeen = 0;
    Seconds lastDragDriveAt = 0;
    // The watch that judges input as it arrives while the black is shown, and whether a judgement is queued.
    std::optional<MonitorId> wakeWatchGlobal;
    std::optional<MonitorId> wakeWatchLocal;
    bool wakeCheckQueued = false;

    // Focus-mode exits and secure keyboard input.
    std::string focusWhyOff;
    struct HUDCheck {
        Seconds at = 0;
        bool live = false;
    } cachedHUDCheck;
    struct SecureOwner {
        Seconds at = -10;
        std::optional<std::int32_t> pid;
        std::optional<std::string> name;
    } cachedSecureOwner;
    std::optional<std::string> loggedSecureInputDesc;
};

} // namespace nokto
