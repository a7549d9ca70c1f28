// The agent hook of the command-line tool: an AI coding agent that stopped and needs the person. In agent
// mode the wait is remembered for the reminders of activity monitoring; either way the app it waits in is
// woken through the news wake.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "status/HookAppResolution.h"
#include "status/HookPayload.h"

namespace nokto {

namespace {

// The desktop agent app a hook that names no app (or no app we know) is about.
const std::string desktopAgentApp = "com.anthropic.claudefordesktop";

} // namespace

void Controller::agentHookReceived(const std::optional<std::string>& text) {
    const Defaults& d = m_platform.defaults;
    if (!settings::wakeForAgents.read(d) && !settings::agentMode.read(d))
        return;
    const HookPayload hook = parseHookPayload(text, desktopAgentApp, "hook");
    // A named app that matches no running app keeps its name (on this desktop the tool names the agent's
    // terminal, editor or own program); only a hook that names nothing is about the desktop agent app.
    const std::string appID = resolveHookAppID(hook.app, hook.app, m_platform.workspace).value_or(desktopAgentApp);
    // Read again: the wait is kept only while agent mode is on, and then the news wake skips its cooldown.
    const bool agentMode = settings::agentMode.read(d);
    if (agentMode) {
        activity().setClaudeWaiting(m_platform.clock.uptime(), appID);
        wakeWaitingTick(); // the chat is watched from the next step
    } else {
        activity().setClaudeWaiting(std::nullopt, std::nullopt);
    }
    logLine("Claude needs you (" + hook.event + ") [" + appID + "]");
    activity().newsWake("Claude chat: " + hook.event, appID, agentMode);
}

} // namespace nokto
