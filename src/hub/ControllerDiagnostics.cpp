// The controller's diagnostics on request: the state snapshot file, the flight dump and the status line.
// Each reads the state the controller and its subsystems hold now; a subsystem that does not yet expose a
// value leaves its neutral default in the sources below.
#include "hub/Controller.h"

#include "edges/ScreenEdges.h"
#include "activity/AudioStatusMetrics.h"
#include "common/BuiltInTables.h"
#include "common/CoveredScreens.h"
#include "common/FlightRecorder.h"
#include "common/JsonFile.h"
#include "common/Log.h"
#include "common/ProductInfo.h"
#include "common/SettingsReaders.h"
#include "hub/StateSnapshot.h"
#include "hub/StateSnapshotSources.h"
#include "common/StatusLine.h"
#include "common/TextFormat.h"
#include "common/WakeEffect.h"
#include "overlay/LitPart.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"
#include "video/VideoFinder.h"
#include "edges/ScreenEdges.h"
#include "activity/ActivityMonitor.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "scene/Windows.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace nokto {

namespace {

// Both names are fixed and joined to the logs folder, so repeated requests go to the same path.
const char* const stateFileName = "Nokto-state.json";
const char* const flightDumpFileName = "Nokto-flight.json";

// Gives the word the snapshot records for why a part is lit. The switch has no default, which lets
// a compiler with that warning enabled point out an enumerator added later without a name.
const char* litByName(LitBy by) {
    switch (by) {
    case LitBy::kept: return "kept";
    case LitBy::active: return "active";
    case LitBy::pinned: return "pinned";
    case LitBy::news: return "news";
    case LitBy::spot: return "spot";
    case LitBy::edge: return "edge";
    case LitBy::family: return "family";
    }
    // Reached only by a value outside the cases above; without it the function would run off its
    // end, which is undefined behaviour.
    return "kept";
}

// Shared by the snapshot and the status line, so a step is spelled the same in both.
const char* stepName(VideoFinder::Step step) {
    switch (step) {
    case VideoFinder::Step::video: return "video";
    case VideoFinder::Step::player: return "player";
    case VideoFinder::Step::page: return "page";
    }
    return "video";
}

// The found video on one line, every field with its value.
std::string foundVideoText(const VideoFinder::Found& found) {
    // The separator goes before each mask but the first: no masks give "[]", and two give "[a,
    // b]".
    std::string masks = "[";
    for (std::size_t i = 0; i < found.overlayMasks.size(); ++i)
        masks += (i > 0 ? ", " : "") + rectText(found.overlayMasks[i]);
    masks += "]";
    return std::string("Found(frame: ") + rectText(found.frame) + ", clip: " + rectText(found.clip) +
           ", label: " + quotedText(found.label) + ", step: " + stepName(found.step) + ", rawFrame: " + (found.rawFrame ? rectText(*found.rawFrame) : "nil") +
           ", overlayMasks: " + masks + ")";
}

// The trimmer's entry for one window, read under its lock.
std::optional<StateSnapshotSources::BarTrim> barTrimEntry(const VideoBarTrimmer& trimmer, std::uint32_t window) {
    const std::optional<TrimCacheEntry> entry = trimmer.entry(window);
    if (!entry)
        return std::nullopt;
    // Filled by position: left, right, top, bottom, locked, width, height. Reordering the numeric
    // fields of BarTrim would still compile and put values under the wrong names.
    return StateSnapshotSources::BarTrim{entry->insets.left, entry->insets.right,  entry->insets.top,
                                         entry->insets.bottom, entry->locked, entry->rawSize.width,
                                         entry->rawSize.height};
}

// Covers only what can be told from the settings; buildStateSnapshot adds the fields that need the
// controller's state. The click, video-only and stream layout values come through helper functions
// instead of a direct read of one setting.
StateSnapshotSources::Config configSources(const Defaults& defaults) {
    StateSnapshotSources::Config config;
    config.spotlightSwitch = settings::spotlight.read(defaults);
    config.focusModeSwitch = settings::focusMode.read(defaults);
    config.followOnClick = followOnClick(defaults);
    config.idleSeconds = settings::idleSeconds.read(defaults);
    config.mediaAwakeMinutes = settings::mediaAwakeMinutes.read(defaults);
    config.agentMode = settings::agentMode.read(defaults);
    config.allMedia = settings::allMedia.read(defaults);
    config.videoOnly = effectiveVideoOnly(defaults);
    config.streamLayout = effectiveStreamLayout(defaults);
    config.videoControlsStayDark = settings::videoControlsStayDark.read(defaults);
    config.restBrowserBars = settings::restBrowserBars.read(defaults);
    config.frameRate = settings::frameRate.read(defaults);
    return config;
}

} // namespace

// Gathers everything into one plain struct first, then converts it to JSON and writes it in a
// single step at the end. Optional parts that have nothing to report keep their defaults.
void Controller::buildStateSnapshot() {
    const Platform& p = m_platform;
    StateSnapshotSources sources;
    sources.now = p.clock.now();
    sources.uptime = p.clock.uptime();
    sources.pid = static_cast<std::int32_t>(::getpid());
    sources.session = blackout.session;
    sources.version = ProductInfo::version;
    sources.build = ProductInfo::build;

    auto& config = sources.config;
    // This replaces the whole config, so it has to come before the assignments below; moved after
    // them, it would reset workFocusOn, focusLive and the others.
    config = configSources(p.defaults);
    config.workFocusOn = blackout.workFocus.on;
    config.workFocusAway = blackout.workFocus.away;
    config.wakeEffect = std::string(rawValue(effectiveWakeEffect()));
    config.focusLive = focusExitsLive();
    config.focusWhyOff = blackout.focusWhyOff;
    config.customRunning = blackout.customRunning;

    auto& media = sources.media;
    media.appPIDs = lighting.mediaNow.appPIDs;
    media.reasons = lighting.mediaNow.reasons;

    if (lighting.kept) {
        sources.kept = StateSnapshotSources::Kept{*lighting.kept, lighting.keptReason, lighting.keptPendingVideoID,
                                                  std::nullopt, lighting.keptMediaStoppedAt};
        // The dark record is stored inside the kept one, so it can be written only when a window
        // is kept.
        if (lighting.keptDark)
            sources.kept->dark = StateSnapshotSources::KeptDark{lighting.keptDark->id, lighting.keptDark->why};
    }

    if (lighting.video) {
        const VideoFinder::Found& found = *lighting.video;
        sources.video = StateSnapshotSources::Video{stepName(found.step), found.label, found.frame, found.rawFrame,
                                                    static_cast<std::int64_t>(found.overlayMasks.size())};
        // Trim entries are looked up by window id, and the id comes from the kept window; with no
        // kept window, no trimmer or no entry, keptBarTrim stays empty.
        if (const VideoBarTrimmer* trimmer = videoDetection().barTrimmer(); lighting.kept && trimmer)
            sources.keptBarTrim = barTrimEntry(*trimmer, lighting.kept->id);
    }
    sources.videoPageLit = lighting.videoPageLit;

    for (const auto& [id, entry] : scene.spot)
        sources.spots.push_back({entry.w, entry.at});
    sources.spotGraceUntil = lighting.spotGraceUntil;
    // Only the ids are recorded; the value stored with each one is of no use in a file.
    for (const auto& [id, cancel] : scene.closing)
        sources.closing.insert(id);

    sources.alwaysLitNow = lighting.alwaysLitNow;
    for (const auto& [id, found] : lighting.extraVideos)
        sources.extraVideos[id] = {found.frame, stepName(found.step)};
    for (const auto& [id, dark] : lighting.darkMediaWindows)
        sources.darkMediaWindows[id] = {dark.pid, dark.why};

    sources.edges.systemUIInUse = screenEdges().systemUIInUse();
    sources.edges.launcherOrMenuActive = screenEdges().launcherOrMenuActive();
    sources.edges.activeCaptureOverlay = screenEdges().activeCaptureOverlay();
    sources.edges.pointOnSystemCanvas = pointOnSystemCanvas(p.input.pointerLocation());

    auto& geometry = sources.geometry;
    // Must be set before the lit parts are gathered further down, since that step tests this
    // field.
    geometry.overlayShown = isBlackShown();
    geometry.seeThrough = blackOverlay().seeThrough();
    geometry.screenLocked = blackout.screenLocked;
    geometry.displaysAsleep = blackout.displaysAsleep;
    geometry.secondsSinceInput = secondsSinceInput();
    geometry.captureToolOpen = screenEdges().captureToolOpen();
    geometry.keyMonitorInstalled = blackout.keyMonitor.has_value();
    geometry.localKeyMonitorInstalled = blackout.localKeyMonitor.has_value();
    geometry.secureInput = p.input.isSecureInputEnabled();
    geometry.captureStart = blackout.captureStart;
    geometry.captureUntil = blackout.captureUntil;
    geometry.windowDragMoveActive = lighting.windowDragMoveActive;
    geometry.geometryMotionRunning = scene.geometryMotion.link() != nullptr;
    geometry.highRateGeometryDrag = modes().beginWindowDragTracking();
    geometry.keyboardActivitySeconds = keyboardActivity().seconds;
    // This is a point on the uptime scale, not an age: with an uptime of 500 and a value of 480,
    // the last news came 20 seconds ago. The uptime is recorded above for that sum.
    geometry.lastNews = activity().lastNews();

    // Lit parts are asked for only while the black is shown; otherwise the record lists none.
    if (geometry.overlayShown) {
        for (const LitPart& part : currentLit())
            sources.currentLit.push_back({litByName(part.by), part.lit.window, part.lit.hole, part.lit.backed});
    }

    writeJSONFile(StateSnapshot::from(sources).toJSON(), p.paths.logs() + "/" + stateFileName);
}

void Controller::writeFlightDump() {
    // The nokto:: prefix selects the free function; the plain name would find this member, which
    // takes no arguments.
    nokto::writeFlightDump(m_platform.paths.logs() + "/" + flightDumpFileName, m_platform.clock.now());
}

// Builds one log line from values read at the time of the call. It shares no data with the
// snapshot and writes no file of its own.
void Controller::logStatus() {
    const Platform& p = m_platform;
    StatusLine status;
    // The smaller of two ages, so either kind of activity resets it: keyboard activity 40 seconds
    // ago and news at 990 with an uptime of 1000 give 10.
    status.idleSeconds = std::min(keyboardActivity().seconds, p.clock.uptime() - activity().lastNews());
    status.enabled = settings::enabled.read(p.defaults);
    status.monitorsOff = uncoveredScreenKeys(p.defaults, p.screens);
    status.stayAwake = settings::stayAwake.read(p.defaults);
    status.accessibilityTrusted = p.accessibility.isEnabled();
    // Media is read afresh here, whereas the snapshot records the result already held in
    // lighting.mediaNow, so the two can differ.
    const MediaNow media = readMediaNow();
    // Building a set drops repeated process ids and puts the rest in order.
    std::set<pid_t> mediaPIDs(media.appPIDs.begin(), media.appPIDs.end());
    std::map<pid_t, std::string> reasons(media.reasons.begin(), media.reasons.end());
    status.mediaAppNames = appNames(mediaPIDs, reasons, p.workspace);
    status.audioPIDs = activity().audioOutputPIDs();
    status.displayAssertionPIDs = activity().displayAssertionPIDs();
    // The found video is kept until the next black-out looks again; its window may have closed since.
    const bool videoWindowListed =
        lighting.kept && Windows::presence(p.windowList, lighting.kept->id).kind != Windows::Presence::Kind::absent;
    // The video is left out of the line when no window is kept or the kept one is absent from the
    // window list; lighting.video itself is not changed.
    if (lighting.video && videoWindowListed)
        status.video = foundVideoText(*lighting.video);
    status.overlayShown = isBlackShown();
    status.pinnedIDs = keep.pins->ids();
    status.audioSummary = activity().audioStatusMetrics().statusSummary();
    logLine(status.text());
}

} // namespace nokto
