/*
 * Judges an automation URL by parsing it into a command and, where that command needs the setting,
 * checking a cached flag that a defaults subscription keeps current.
 */
#include "program/HandoverGate.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "status/AutomationCommand.h"

namespace nokto {

HandoverGate::HandoverGate(Defaults& defaults, std::string settingsFile)
    : m_defaults(defaults), m_settingsFile(std::move(settingsFile)),
      m_allowed(settings::allowURLAutomation.read(defaults)),
      m_subscription(defaults.onChange([this] { m_allowed = settings::allowURLAutomation.read(m_defaults); })) {}

// The change callback captures this object, so it is unsubscribed before the members it writes go
// away.
HandoverGate::~HandoverGate() { m_defaults.unsubscribe(m_subscription); }

std::optional<std::string> HandoverGate::refusal(const std::string& url) const {
    const std::optional<AutomationCommand> command = parseAutomationURL(url);
    // The flag counts last: commands allowed without the setting pass even while it is false.
    if (!command || allowedWithoutURLAutomation(*command) || m_allowed)
        return std::nullopt; // an unknown URL is the program's to log and ignore
    return "the running copy refused \"" + escapeLogMessage(url) +
           "\": URL automation is off; turn on \"Allow URL automation\" on the More page of its settings, or set "
           "\"allowURLAutomation\": true in " + m_settingsFile;
}

} // namespace nokto
