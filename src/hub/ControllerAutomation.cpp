// Automation URLs as they arrive: the first of a batch is taken (unless it is too long to be one), kept until
// launch is complete, then gated by the lock and sleep state and by the "allowURLAutomation" setting before it
// is carried out.
#include "hub/Controller.h"

#include "settings/AppWindows.h"

#include "common/Log.h"
#include "common/OutsideText.h"
#include "common/SettingsReaders.h"

namespace nokto {

void Controller::receiveAutomationURLs(const std::vector<std::string>& urls) {
    if (urls.empty())
        return;
    // No command is that long: it is neither kept for the end of launch nor parsed, and the log names it
    // without writing it out.
    if (urls.front().size() > maxOutsideTextBytes) {
        logLine("url automation ignored: the URL is too long (" + outsideTextSummary(urls.front()) + ")");
        return;
    }
    if (app.launchComplete)
        handleAutomationURL(urls.front());
    else
        app.pendingAutomationURL = urls.front();
}

void Controller::handleAutomationURL(const std::string& url) {
    if (blackout.screenLocked || blackout.displaysAsleep) {
        logLine("url automation ignored: screen locked or displays asleep");
        return;
    }
    const bool allowed = settings::allowURLAutomation.read(m_platform.defaults);
    const std::optional<AutomationCommand> command = parseAutomationURL(url);
    if (!command) {
        logLine("url automation ignored: unsupported URL");
        return;
    }
    const std::string name = automationCommandName(*command);
    if (allowedWithoutURLAutomation(*command) || allowed) {
        logLine("url automation: " + name);
        performAutomation(*command);
        return;
    }
    logLine("url automation blocked \"" + name + "\": disabled in Settings");
    appWindows().openSettingsWindow(std::string("more"));
}

} // namespace nokto
