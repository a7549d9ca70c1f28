// The controller's diagnostics on request: the state snapshot file, the flight dump and the status line.
// Each reads the state the controller and its subsystems hold now; a subsystem that does not yet expose a
// value leaves its neutral default in the sources below.
#include "app/Controller.h"

#include "app/CoveredScreens.h"
#include "app/FlightRecorder.h"
#include "app/JsonFile.h"
#include "app/Log.h"
#include "app/ProductInfo.h"
#include "app/SettingsReaders.h"
#include "app/StateSnapshot.h"
#include "app/StateSnapshotSources.h"
#include "app/StatusLine.h"
#include "app/AudioStatusMetrics.h"
#include "effects/WakeEffect.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace nokto {

namespace {

const char* const stateFileName = "Nokto-state.json";
const char* const flightDumpFileName = "Nokto-flight.json";

StateSnapshotSources::Config configSources(const Defaults& defaults, const Workspace& workspace) {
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
    config.videoControlsStayDark = storedBoolOrTrue(defaults, "videoControlsStayDark");
    config.restBrowserBars = videoOption(defaults, "restBrowserBars");
    // No effect trial reaches the controller yet.
    config.wakeEffect =
        std::string(rawValue(effectiveWakeEffect(defaults, std::nullopt, motionPreference(workspace))));
    config.frameRate = frameRateSetting(defaults);
    return config;
}

} // namespace

void Controller::buildStateSnapshot() {
    const Platform& p = m_platform;
    StateSnapshotSources sources;
    sources.now = p.clock.now();
    sources.pid = static_cast<std::int32_t>(::getpid());
    sources.version = ProductInfo::version;
    sources.build = ProductInfo::build;
    sources.config = configSources(p.defaults, p.workspace);
    sources.edges.pointOnSystemCanvas = pointOnSystemCanvas(p.input.pointerLocation());
    sources.geometry.geometryMotionRunning = scene.geometryMotion.link() != nullptr;
    writeJSONFile(StateSnapshot::from(sources).toJSON(), p.paths.logs() + "/" + stateFileName);
}

void Controller::writeFlightDump() {
    nokto::writeFlightDump(m_platform.paths.logs() + "/" + flightDumpFileName, m_platform.clock.now());
}

void Controller::logStatus() {
    const Platform& p = m_platform;
    StatusLine status;
    status.enabled = storedBoolOrTrue(p.defaults, "enabled");
    status.monitorsOff = uncoveredScreenKeys(p.defaults, p.screens);
    status.stayAwake = storedBoolOrTrue(p.defaults, "stayAwake");
    status.audioSummary = AudioStatusMetrics{}.statusSummary();
    logLine(status.text());
}

} // namespace nokto
