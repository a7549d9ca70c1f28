// The controller's diagnostics on request: the state snapshot file, the flight dump and the status line.
// Each reads the state the controller and its subsystems hold now; a subsystem that does not yet expose a
// value leaves its neutral default in the sources below.
#include "app/Controller.h"

#include "app/AudioStatusMetrics.h"
#include "app/CoveredScreens.h"
#include "app/FlightRecorder.h"
#include "app/JsonFile.h"
#include "app/Log.h"
#include "app/ProductInfo.h"
#include "app/SettingsReaders.h"
#include "app/StateSnapshot.h"
#include "app/StateSnapshotSources.h"
#include "app/StatusLine.h"
#include "blackout/HookCalls.h"
#include "effects/WakeEffect.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace nokto {

namespace {

// Both names are fixed and are joined to the platform's logs folder, so each request targets the
// same path.
const char* const stateFileName = "Nokto-state.json";
const char* const flightDumpFileName = "Nokto-flight.json";

// Gathers the part of the configuration that follows from the stored settings alone. It needs no
// controller, so what depends on the running blackout is added by buildStateSnapshot() afterwards.
StateSnapshotSources::Config configSources(const Defaults& defaults) {
    StateSnapshotSources::Config config;
    config.spotlightSwitch = modeSwitch(defaults, "spotlight");
    config.focusModeSwitch = modeSwitch(defaults, "focusMode");
    config.followOnClick = followOnClick(defaults);
    config.idleSeconds = effectiveIdleSeconds(defaults);
    config.mediaAwakeMinutes = effectiveMediaAwakeMinutes(defaults);
    config.agentMode = storedBool(defaults, "agentMode");
    config.allMedia = wakeOption(defaults, "allMedia");
    config.videoOnly = effectiveVideoOnly(defaults);
    config.streamLayout = effectiveStreamLayout(defaults);
    // Read with the reader that falls back to true, unlike agentMode above, so an unset key does
    // not mean the same for both.
    config.videoControlsStayDark = storedBoolOrTrue(defaults, "videoControlsStayDark");
    config.restBrowserBars = videoOption(defaults, "restBrowserBars");
    config.frameRate = frameRateSetting(defaults);
    return config;
}

} // namespace

// Fills one plain sources struct from settings, blackout state, hooks and platform queries, then
// converts and writes it in a single last step. A new field has to be set before that step to
// reach the file.
void Controller::buildStateSnapshot() {
    const Platform& p = m_platform;
    StateSnapshotSources sources;
    sources.now = p.clock.now();
    sources.pid = static_cast<std::int32_t>(::getpid());
    sources.session = blackout.session;
    sources.version = ProductInfo::version;
    sources.build = ProductInfo::build;

    auto& config = sources.config;
    // This assigns the whole struct through the reference, so it must stay ahead of the lines
    // below; placed after them, it would wipe the live values they set.
    config = configSources(p.defaults);
    config.workFocusOn = blackout.workFocus.on;
    config.workFocusAway = blackout.workFocus.away;
    config.wakeEffect = std::string(rawValue(effectiveWakeEffect()));
    config.focusLive = focusExitsLive();
    config.focusWhyOff = blackout.focusWhyOff;
    config.customRunning = blackout.customRunning;

    // An empty answer leaves sources.kept as constructed, and the optional is dereferenced only
    // once it is known to hold a window.
    if (const auto kept = hook::ask(scene.hooks.keptWindow, std::optional<WindowInfo>()))
        sources.kept = StateSnapshotSources::Kept{*kept};

    sources.edges.pointOnSystemCanvas = pointOnSystemCanvas(p.input.pointerLocation());

    auto& geometry = sources.geometry;
    geometry.overlayShown = isBlackShown();
    geometry.seeThrough = hook::ask(scene.hooks.overlaySeeThrough, false);
    geometry.screenLocked = blackout.screenLocked;
    geometry.displaysAsleep = blackout.displaysAsleep;
    geometry.secondsSinceInput = secondsSinceInput();
    geometry.captureToolOpen = hook::ask(blackout.hooks.captureToolOpen, false);
    geometry.keyMonitorInstalled = blackout.keyMonitor.has_value();
    geometry.localKeyMonitorInstalled = blackout.localKeyMonitor.has_value();
    geometry.secureInput = p.input.isSecureInputEnabled();
    geometry.captureStart = blackout.captureStart;
    geometry.captureUntil = blackout.captureUntil;
    geometry.windowDragMoveActive = hook::ask(blackout.hooks.windowDragMoveActive, false);
    // A non-null link means the motion is running, the same test the local drag monitor makes
    // before it leaves a drag to the next pulse.
    geometry.geometryMotionRunning = scene.geometryMotion.link() != nullptr;
    geometry.highRateGeometryDrag = hook::ask(scene.hooks.beginWindowDragTracking, false);
    geometry.keyboardActivitySeconds = keyboardActivity().seconds;
    geometry.lastNews = hook::ask(scene.hooks.lastNews, distantPast);

    writeJSONFile(StateSnapshot::from(sources).toJSON(), p.paths.logs() + "/" + stateFileName);
}

// The nokto:: prefix is needed: inside this member the bare name finds the member itself, which
// takes no arguments and hides the free function.
void Controller::writeFlightDump() {
    nokto::writeFlightDump(m_platform.paths.logs() + "/" + flightDumpFileName, m_platform.clock.now());
}

void Controller::logStatus() {
    const Platform& p = m_platform;
    StatusLine status;
    const WallTime now = p.clock.now();
    // The more recent of the two signs of activity wins: keys 40 s ago and news 12 s ago give 12.
    // With distantPast as the last news the difference is huge, so the keyboard figure decides.
    status.idleSeconds = std::min(keyboardActivity().seconds, now - hook::ask(scene.hooks.lastNews, distantPast));
    status.enabled = storedBoolOrTrue(p.defaults, "enabled");
    status.monitorsOff = uncoveredScreenKeys(p.defaults, p.screens);
    status.stayAwake = storedBoolOrTrue(p.defaults, "stayAwake");
    status.accessibilityTrusted = p.input.isTrusted();
    status.overlayShown = isBlackShown();
    // The summary comes from a default-constructed object; no controller state is passed into it.
    status.audioSummary = AudioStatusMetrics{}.statusSummary();
    logLine(status.text());
}

} // namespace nokto
