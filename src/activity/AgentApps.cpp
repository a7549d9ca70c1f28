/*
 * Decides whether a process belongs to an agent app by comparing its bundle identifier with the
 * effective list, read afresh on each call.
 */
#include "activity/AgentApps.h"

#include "common/AsciiCase.h"
#include "common/BuiltInTables.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace nokto {

namespace {

std::set<std::string> agentAppEntries(const Defaults& defaults) {
    // A stored list replaces the built-in one here, whereas `ActivityMonitoring::agentAppPIDs`
    // adds to it.
    if (!settings::agentApps.storedText(defaults))
        return {defaultAgentApps().begin(), defaultAgentApps().end()};
    return settings::agentApps.read(defaults);
}

} // namespace

bool isAgentAppPID(std::int32_t pid, const Workspace& workspace, const Defaults& defaults) {
    const std::optional<RunningApp> app = workspace.app(pid);
    // Without an identifier nothing can match, not even an empty entry.
    if (!app || app->bundleId.empty())
        return false;
    const std::string id = asciiLowercase(app->bundleId);
    const std::set<std::string> entries = agentAppEntries(defaults);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return asciiLowercase(entry) == id; });
}

} // namespace nokto
