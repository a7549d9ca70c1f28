// The keyboard watch: tells real key presses from keys that must not count (volume and brightness keys,
// player keys for a lit video, the dictation shortcut, a screenshot chord), records the last real key, and
// counts Escape: three presses within 2 s are the emergency exit. Keys arrive through a listen-only tap and
// two key monitors. Key codes and typed characters are never logged.
#include "hub/Controller.h"

#include "video/VideoDetection.h"
#include "edges/ScreenEdges.h"
#include "edges/ScreenshotKeys.h"
#include "settings/AppWindows.h"
#include "overlay/BlackOverlay.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/Timestamps.h"
#include "activity/DictationHUD.h"
#include "modes/Modes.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Volume, mute and the brightness keys: never a real key.
constexpr std::uint16_t ignoredKeyCodes[] = {72, 73, 74, 107, 113, 144, 145};
// Keys a web or app player uses: L, J, K, M, Space and the arrows.
constexpr std::uint16_t videoControlKeyCodes[] = {37, 38, 40, 46, 49, 123, 124, 125, 126};

constexpr std::uint32_t heldModifiers = modifierShift | modifierControl | modifierOption | modifierCommand;

template <std::size_t N>
bool listed(const std::uint16_t (&codes)[N], std::uint16_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}


} // namespace

void Controller::reconcileKeyWatch() {
    const bool hadBoth = blackout.keyMonitor && blackout.localKeyMonitor;
    Input& input = m_platform.input;
    if (!input.isTrusted() || keyWatchWhole())
        return;
    std::weak_ptr<bool> alive = lifetime();
    if (!blackout.keyMonitor)
        blackout.keyMonitor =
            input.addGlobalMonitor(maskOf(InputEventType::keyDown), [alive, this](const InputEvent& e) {
                if (auto a = alive.lock(); a && *a)
                    handleGlobalKey(e);
            });
    if (!blackout.localKeyMonitor)
        blackout.localKeyMonitor = input.addLocalMonitor(maskOf(InputEventType::keyDown), [alive, this](const InputEvent& e) {
            if (auto a = alive.lock(); a && *a)
                handleLocalKey(e);
        });
    const Seconds uptime = m_platform.clock.uptime();
    if (!blackout.escTap && uptime - blackout.lastEscTapAttempt >= 30) {
        blackout.lastEscTapAttempt = uptime;
        RunLoop& loop = m_platform.runLoop;
        blackout.escTap = input.addKeyTap([alive, this, &loop](const InputEvent& e) {
            if (e.type != InputEventType::keyDown)
                return;
            // The tap only reads the event; the work is done on the main queue.
            loop.post([alive, this, e] {
                if (auto a = alive.lock(); a && *a)
                    handleTapKey(e);
            });
        });
        if (blackout.escTap) {
            blackout.escTapFailureLogged = false;
            logLine("Esc \u00d73 watched at the keyboard level");
        } else if (!blackout.escTapFailureLogged) {
            blackout.escTapFailureLogged = true;
            logLine("Esc \u00d73 keyboard tap unavailable (retry throttled to 30 s)");
        } else {
            logLine("Esc \u00d73 watched through the key monitors (no keyboard-level tap)");
        }
    }
    if (!hadBoth || blackout.escTap)
        logLine("key watch reconciled (ignoring key codes [72, 73, 74, 107, 113, 144, 145])");
}

bool Controller::keyWatchWhole() const {
    return blackout.keyMonitor && blackout.localKeyMonitor && blackout.escTap;
}

void Controller::handleTapKey(const InputEvent& event) {
    const std::uint16_t code = event.keyCode;
    const bool chord = isScreenshotChord(code, event.modifiers);
    countEscape(code, "keyboard", event.isRepeat);
    if (isCommandSpace(code, event.modifiers) && !event.isRepeat)
        screenEdges().commandSpaceSeen();
    if (chord && !event.isRepeat && isBlackShown())
        screenEdges().screenshotKeysHold();
    if (!focusExitsLive() && !chord && isVideoControlKey(code, (event.modifiers & heldModifiers) != 0))
        return;
    if (!focusExitsLive() && isBlackShown() && settings::keepActiveWhileDictating.read(m_platform.defaults) &&
        code == KeyCode::space && (event.modifiers & heldModifiers) == modifierOption) {
        const auto apps = m_platform.workspace.runningApps();
        if (std::any_of(apps.begin(), apps.end(), [](const RunningApp& app) { return isDictationOwner(app.name); })) {
            blackout.graceUntil = std::max(blackout.graceUntil, m_platform.clock.uptime() + 1.5);
            return;
        }
    }
    recordTapKey(code, chord);
}

void Controller::recordTapKey(std::uint16_t keyCode, bool chord) {
    if (focusExitsLive() || listed(ignoredKeyCodes, keyCode) || chord)
        return;
    blackout.awayVideoPointerGraceUntil = distantPast;
    blackout.lastRealKey = m_platform.clock.uptime();
    screenEdges().frontAppOnCoveredScreen(std::nullopt);
}

void Controller::handleGlobalKey(const InputEvent& event) {
    if (screenEdges().noteCommandSpace(event.keyCode, event.modifiers, event.isRepeat))
        return;
    countEscape(event.keyCode, "monitor", event.isRepeat);
    if (isVideoControlKey(event.keyCode, (event.modifiers & heldModifiers) != 0))
        return;
    if (isBlackShown())
        withWindowSceneUnmaintained([&] { recordGlobalKey(event); });
    else
        recordGlobalKey(event);
}

void Controller::recordGlobalKey(const InputEvent& event) {
    screenEdges().handleScreenshotKeys(event.keyCode, event.modifiers, event.isRepeat);
    bool onCanvas = false;
    if (isBlackShown() && focusExitsLive()) {
        onCanvas = pointOnSystemCanvas(m_platform.input.pointerLocation());
        if (event.keyCode == KeyCode::escape)
            return;
    }
    recordMonitoredKey(event, onCanvas);
    lightTypedWindow(event, onCanvas);
}

// In a focus mode the window typed into lights; keys of screenshots, menus, launchers and our own windows
// do not count.
void Controller::lightTypedWindow(const InputEvent& event, bool onCanvas) {
    if (event.type != InputEventType::keyDown || !isBlackShown() || !focusExitsLive() || onCanvas ||
        isScreenshotChord(event.keyCode, event.modifiers) || screenEdges().launcherOrMenuActive() ||
        m_platform.clock.uptime() < blackout.menuKeyCooldownUntil)
        return;
    const auto front = m_platform.workspace.frontmostApp();
    if (!front || front->pid == m_platform.workspace.ownPid())
        return;
    // A shortcut or Tab may move the text focus (Control plays Command in the desktop's shortcuts).
    if ((event.modifiers & (modifierCommand | modifierControl)) || event.keyCode == KeyCode::tab)
        invalidateBrowserFocus();
    modes().keyTyped(front->pid, event);
}

void Controller::handleLocalKey(const InputEvent& event) {
    if (screenEdges().noteCommandSpace(event.keyCode, event.modifiers, event.isRepeat))
        return;
    countEscape(event.keyCode, "monitor", event.isRepeat);
    if (isBlackShown())
        withWindowSceneUnmaintained([&] { recordLocalKey(event); });
    else
        recordLocalKey(event);
}

void Controller::recordLocalKey(const InputEvent& event) {
    bool onCanvas = false;
    if (isBlackShown() && focusExitsLive())
        onCanvas = pointOnSystemCanvas(m_platform.input.pointerLocation());
    // Our own windows: the key window is ours, so the front app's window test has nothing to add.
    recordMonitoredKey(event, onCanvas);
}

// What both key monitors do with a key once their own checks passed: ignored keys and the screenshot
// chord never count; a key over a system canvas, a launcher or a menu does not either.
void Controller::recordMonitoredKey(const InputEvent& event, bool onCanvas) {
    if (listed(ignoredKeyCodes, event.keyCode))
        return;
    if (isScreenshotChord(event.keyCode, event.modifiers)) {
        if (!event.isRepeat)
            screenEdges().screenshotKeysHold();
        return;
    }
    if (onCanvas || screenEdges().launcherOrMenuActive())
        return;
    const Seconds now = m_platform.clock.uptime();
    if (now >= blackout.menuKeyCooldownUntil) {
        if (!focusExitsLive())
            blackout.awayVideoPointerGraceUntil = distantPast;
        blackout.lastRealKey = now;
        screenEdges().frontAppOnCoveredScreen(std::nullopt);
    }
}

bool Controller::isVideoControlKey(std::uint16_t keyCode, bool hasModifiers) {
    if (!isBlackShown() || !settings::videoControlsStayDark.read(m_platform.defaults) ||
        !blackout.keyMonitor || !blackout.localKeyMonitor || m_platform.input.isSecureInputEnabled() ||
        hasModifiers || !listed(videoControlKeyCodes, keyCode))
        return false;
    const auto front = m_platform.workspace.frontmostApp();
    if (!front || front->pid == m_platform.workspace.ownPid())
        return false;
    // Whether the front app's first window on a covered screen is a player without a spot, and the browser
    // focus is no text input: the video detection answers.
    if (!videoDetection().isPlayerKeyForFrontWindow(keyCode))
        return false;
    if (!focusExitsLive())
        blackout.videoControlGraceUntil = std::max(blackout.videoControlGraceUntil, m_platform.clock.uptime() + 0.45);
    return true;
}

void Controller::countEscape(std::uint16_t keyCode, const std::string& source, bool isRepeat) {
    if (keyCode != KeyCode::escape) {
        blackout.escapes.clear();
        return;
    }
    if (isRepeat)
        return;
    const Seconds now = m_platform.clock.uptime();
    blackout.lastRealKey = now;
    const bool sameSource = source == blackout.lastEsc.source;
    if (!sameSource && now - blackout.lastEsc.at < 0.08)
        return; // the same press, seen by the other channel
    blackout.lastEsc = {now, source};

    const bool shown = isBlackShown();
    if (!shown && blackOverlay().effectLeftovers()) {
        if (!sameSource && now - blackout.escExitAt < 0.25)
            return;
        blackout.escapes.clear();
        blackOverlay().hideCustomCovers();
        blackOverlay().clearEffectWindows();
        sweepLeftoverBlack();
        logLine("emergency exit: Escape snapped remaining wake animation");
        if (blackout.pendingEscSettings) {
            blackout.pendingEscSettings = false;
            appWindows().openSettingsWindow(std::nullopt);
            logLine("emergency exit: Settings opened");
        }
        return;
    }

    std::erase_if(blackout.escapes, [&](Seconds t) { return now - t >= 2; });
    blackout.escapes.push_back(now);
    if (shown)
        logLine("Esc seen (" + std::to_string(blackout.escapes.size()) + "/3, via " + source + ")");
    if (blackout.escapes.size() < 3)
        return;
    blackout.escapes.clear();

    if (!shown && !blackout.entryRetryContext && !blackout.pendingModeRestoration) {
        cancelEntryRetry();
        appWindows().closeCustomPicker();
        scene.geometryMotion.stop();
        blackOverlay().hideCustomCovers();
        blackOverlay().clearEffectWindows();
        sweepLeftoverBlack();
        return;
    }
    blackout.holdBlackUntil = m_platform.clock.uptime() + 60;
    clearSavedWorkFocus();
    cancelEntryRetry();
    appWindows().closeCustomPicker();
    scene.geometryMotion.stop();

    const std::string held =
        "emergency exit: auto black-out held until " + dateDescription(m_platform.clock.now() + 60);
    if (shown) {
        blackout.escExitAt = now;
        blackout.pendingEscSettings = settings::openSettingsOnEscExit.read(m_platform.defaults);
        std::weak_ptr<bool> alive = lifetime();
        dismiss("emergency exit: Escape \u00d73", SavedWorkFocus::clear, WakeStyle::animated, [alive, this] {
            if (auto a = alive.lock(); a && *a)
                openSettingsAfterEscExit();
        });
        const Seconds after = m_platform.clock.uptime();
        blackout.escExitAt = after;
        blackout.lastEsc = {after, source};
        logLine(held);
        return;
    }
    blackOverlay().hideCustomCovers();
    blackOverlay().clearEffectWindows();
    sweepLeftoverBlack();
    logLine(held);
    if (settings::openSettingsOnEscExit.read(m_platform.defaults)) {
        appWindows().openSettingsWindow(std::nullopt);
        logLine("emergency exit: Settings opened");
    }
}

void Controller::openSettingsAfterEscExit() {
    if (!blackout.pendingEscSettings)
        return;
    blackout.pendingEscSettings = false;
    appWindows().openSettingsWindow(std::nullopt);
    logLine("emergency exit: Settings opened");
}

} // namespace nokto
