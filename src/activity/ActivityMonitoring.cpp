#include "activity/ActivityMonitoring.h"

#include "common/BuiltInTables.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "status/AgentApps.h"

namespace nokto {

namespace {

const MediaResult& noMedia() {
    static const MediaResult none;
    return none;
}

} // namespace

ActivityMonitoring::ActivityMonitoring(const Platform& platform)
    : m_sampler(platform.processes, platform.runLoop, platform.defaults),
      m_audio(platform.audio, platform.processes, platform.runLoop, platform.clock, platform.windowList),
      m_media(platform.workspace, platform.processes, platform.audio, platform.power, platform.defaults,
              platform.clock, m_audio),
      m_platform(platform), m_stayAwake(m_platform, m_state, [this] {
          for (std::int32_t pid : agentAppPIDs())
              if (m_sampler.agentBusy(pid).value_or(false) || m_sampler.recentlyBusy(pid))
                  return true;
          return false;
      }) {}

bool ActivityMonitoring::inActiveCall(std::int32_t pid) {
    return m_media.activeCallPIDs(pid, (m_mediaNow ? *m_mediaNow : noMedia()).appPIDs);
}

std::set<std::int32_t> ActivityMonitoring::agentAppPIDs() const {
    std::set<std::string> names(defaultAgentApps().begin(), defaultAgentApps().end());
    for (const std::string& added : settings::agentApps.read(m_platform.defaults))
        names.insert(added);
    std::set<std::int32_t> pids;
    for (const RunningApp& app : m_platform.workspace.runningApps())
        if (names.count(app.bundleId) || names.count(app.name))
            pids.insert(app.pid);
    return pids;
}

bool ActivityMonitoring::isAgentAppPID(std::int32_t pid) {
    return nokto::isAgentAppPID(pid, m_platform.workspace, m_platform.defaults);
}

void ActivityMonitoring::setClaudeWaiting(const std::optional<WallTime>& since,
                                          const std::optional<std::string>& appID) {
    m_state.claudeWaitingSince = since;
    m_state.claudeWaitingAppID = appID;
}

void ActivityMonitoring::requestCPUSamples(std::optional<std::int32_t> lastActivePid) {
    std::set<std::int32_t> pids = agentAppPIDs();
    if (lastActivePid)
        pids.insert(*lastActivePid);
    m_sampler.sample(pids);
}

void ActivityMonitoring::keepScreenOn(double away, bool watched) {
    m_stayAwake.keepScreenOn(away, m_mediaNow ? *m_mediaNow : noMedia(), watched);
}

void ActivityMonitoring::releaseStayAwake(const std::string& reason) {
    m_stayAwake.release(reason, m_mediaNow ? *m_mediaNow : noMedia());
}

} // namespace nokto
