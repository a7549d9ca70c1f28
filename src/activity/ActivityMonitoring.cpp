/*
 * Ties the sampler, audio watcher, media detection, display locks and news together and answers
 * questions that need several of them at once. The microphone account in `m_state` is written by
 * `pollMicrophone` and read again by the news callback, so its answers are as fresh as the last
 * poll. Media questions use the reading set through `readsMediaNowFrom`, or an empty result until
 * one is set.
 */
#include "activity/ActivityMonitoring.h"

#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "news/AppIdentity.h"
#include "activity/AgentApps.h"

namespace nokto {

namespace {

const MediaResult& noMedia() {
    static const MediaResult none;
    return none;
}

} // namespace

// The first three members take the caller's `platform` because `m_platform` is declared after them
// and not yet built. The stay-awake callback reaches `m_news`, which is built last, so it must not
// run during construction.
ActivityMonitoring::ActivityMonitoring(const Platform& platform)
    : m_sampler(platform.processes, platform.runLoop, platform.defaults),
      m_audio(platform.audio, platform.processes, platform.runLoop, platform.clock, platform.windowList),
      m_media(platform.workspace, platform.processes, platform.audio, platform.power, platform.defaults,
              platform.clock, m_audio),
      m_platform(platform), m_stayAwake(m_platform, m_state, [this] {
          // An unknown busy state counts as not busy, which leaves the decision to `recentlyBusy`.
          for (std::int32_t pid : agentAppPIDs())
              if (m_sampler.agentBusy(pid).value_or(false) || m_sampler.recentlyBusy(pid))
                  return true;
          return false;
      }),
      m_news(m_platform, [this] { return !m_state.micNow.empty(); }) {}

bool ActivityMonitoring::inActiveCall(std::int32_t pid) {
    return m_media.activeCallPIDs(pid, (m_mediaNow ? *m_mediaNow : noMedia()).appPIDs);
}

std::set<std::int32_t> ActivityMonitoring::agentAppPIDs() {
    // The built-in agent apps always count here, whatever the user's list leaves out.
    std::set<std::string> names(defaultAgentApps().begin(), defaultAgentApps().end());
    for (const std::string& added : settings::agentApps.read(m_platform.defaults))
        names.insert(added);
    std::set<std::int32_t> pids;
    const pid_t own = m_platform.workspace.ownPid();
    for (const RunningApp& app : m_platform.workspace.runningApps()) {
        if (app.pid < 1 || app.pid == own)
            continue;
        // Empty texts become absent values, so the matcher can tell a missing identifier or name
        // from a real one.
        const auto id = app.bundleId.empty() ? std::nullopt : std::optional<std::string>(app.bundleId);
        const auto name = app.name.empty() ? std::nullopt : std::optional<std::string>(app.name);
        if (matchWatchedApp(id, name, names, m_news.names()))
            pids.insert(app.pid);
    }
    return pids;
}

bool ActivityMonitoring::isAgentAppPID(std::int32_t pid) {
    return nokto::isAgentAppPID(pid, m_platform.workspace, m_platform.defaults);
}

// Both values are replaced together; passing no `since` also makes `agentCheckDue` false.
void ActivityMonitoring::setClaudeWaiting(const std::optional<Seconds>& since,
                                          const std::optional<std::string>& appID) {
    m_news.state().claudeWaitingSince = since;
    m_news.state().claudeWaitingAppID = appID;
}

void ActivityMonitoring::requestCPUSamples(std::optional<std::int32_t> lastActivePid) {
    std::set<std::int32_t> pids = agentAppPIDs();
    // The watcher's agents may not be among the running apps matched above; the set merges
    // duplicates, so a pid is passed once.
    const std::set<std::int32_t> watchedAgents = m_news.watcher().agentPIDs();
    pids.insert(watchedAgents.begin(), watchedAgents.end());
    if (lastActivePid)
        pids.insert(*lastActivePid);
    m_sampler.sample(pids);
}

bool ActivityMonitoring::pollMicrophone() {
    // Read before `micNow` is overwritten, since the result reports only the change from no users
    // to some.
    const bool wasUnused = m_state.micNow.empty();
    m_state.micNow = m_audio.current().micNames;
    const WallTime now = m_platform.clock.now();
    // One poll without users ends the stretch, while apps taking over from each other between
    // polls keep the first start time.
    if (m_state.micNow.empty())
        m_state.micSince.reset();
    else if (!m_state.micSince)
        m_state.micSince = now;

    // A microphone open longer than anyone dictates is a call or a recorder left running, not dictation.
    const double limitMinutes = settings::dictationMaxMinutes.read(m_platform.defaults);
    // Strictly longer: with a limit of 5 minutes, 300 s still counts as dictation and 301 s does
    // not.
    const bool heldOpen = m_state.micSince && now - *m_state.micSince > limitMinutes * 60;
    // Only a change is logged. Releasing the microphone clears `micSince`, so that also ends the
    // held-open state.
    if (heldOpen != m_state.micHeldOpen) {
        m_state.micHeldOpen = heldOpen;
        if (heldOpen) {
            std::string names;
            for (const std::string& name : m_state.micNow)
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            logLine("mic open over " + std::to_string(static_cast<long long>(limitMinutes)) +
                    " min without a break ([" + names + "]): not counted as dictation");
        } else {
            logLine("mic: dictation counted again");
        }
    }
    // While held open, the last use stays at the final poll that still counted as dictation.
    if (!m_state.micNow.empty() && !heldOpen)
        m_state.lastMicUse = now;
    return wasUnused && !m_state.micNow.empty();
}

bool ActivityMonitoring::microphoneStepDue() {
    // With nobody recording, none held open and the latest reading as the last step took it, a step would
    // leave every record as it is.
    return !m_state.micNow.empty() || m_state.micHeldOpen || m_audio.current().micNames != m_state.micNow;
}

bool ActivityMonitoring::mediaPassSettles() {
    // A display lock of ours that could not be set is tried again on every pass.
    if (!m_displayLocksTold || m_state.stayAwakeFailureLogged || m_state.awakeFailureLogged)
        return false;
    return m_media.nothingToTrace();
}

void ActivityMonitoring::keepScreenOn(double away, bool watched) {
    m_stayAwake.keepScreenOn(away, m_mediaNow ? *m_mediaNow : noMedia(), watched);
}

void ActivityMonitoring::releaseStayAwake(const std::string& reason) {
    m_stayAwake.release(reason, m_mediaNow ? *m_mediaNow : noMedia());
}

} // namespace nokto
