#pragma once

#include <optional>
#include <string>

namespace nokto {

// The commands that automation tools may send through "nokto://COMMAND" URLs, in their fixed order.
enum class AutomationCommand { workFocus, pin, onlyVideo, followMouse, away, blackout, dismiss, settings, panel };

// The command's name in the URL ("work-focus", "pin", ...).
const char* automationCommandName(AutomationCommand command);

// Whether the command runs even while URL automation is off in the settings.
bool allowedWithoutURLAutomation(AutomationCommand command);

// The command of a URL, parsed strictly: scheme "nokto" and the command as host (both in any letter case),
// no percent escape in the host, an empty path or "/", and no query, fragment, user, password or port (an
// empty one counts). Anything else has no command.
std::optional<AutomationCommand> parseAutomationURL(const std::string& url);

} // namespace nokto
