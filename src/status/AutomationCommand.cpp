#include "status/AutomationCommand.h"
#include "common/AsciiCase.h"

#include <array>
#include <cctype>
#include <utility>

namespace nokto {

namespace {

// Names must be in lower case, since the host is lowercased before the comparison. The size must
// match the entries: a spare slot would hold a null name, which cannot be compared with a string.
constexpr std::array<std::pair<AutomationCommand, const char*>, 9> commandNames{{
    {AutomationCommand::workFocus, "work-focus"},
    {AutomationCommand::pin, "pin"},
    {AutomationCommand::onlyVideo, "only-video"},
    {AutomationCommand::followMouse, "follow-mouse"},
    {AutomationCommand::away, "away"},
    {AutomationCommand::blackout, "blackout"},
    {AutomationCommand::dismiss, "dismiss"},
    {AutomationCommand::settings, "settings"},
    {AutomationCommand::panel, "panel"},
}};

bool isSchemeCharacter(char c, bool first) {
    // The character functions are undefined for negative values, which a plain char can have for
    // bytes above 0x7F.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u))
        return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

// Characters a host may hold as written: unreserved and sub-delimiters. A percent escape is refused by the
// caller, everything else makes the URL malformed.
bool isHostCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

} // namespace

const char* automationCommandName(AutomationCommand command) {
    for (const auto& [c, name] : commandNames)
        if (c == command)
            return name;
    return "";
}

bool allowedWithoutURLAutomation(AutomationCommand command) {
    return command == AutomationCommand::settings || command == AutomationCommand::panel;
}

std::optional<AutomationCommand> parseAutomationURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(url[i], i == 0))
            return std::nullopt;
    if (asciiLowercase(url.substr(0, colon)) != "nokto")
        return std::nullopt;
    // Without "//" there is no host: "nokto:blackout" names nothing.
    if (url.compare(colon + 1, 2, "//") != 0)
        return std::nullopt;
    // The "//" was just found after the colon, so this position is at most the URL's length and
    // substr cannot throw.
    const std::size_t authorityStart = colon + 3;
    const std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string host =
        url.substr(authorityStart, (authorityEnd == std::string::npos ? url.size() : authorityEnd) - authorityStart);
    if (host.empty())
        return std::nullopt;
    for (char c : host)
        if (!isHostCharacter(c)) // '%' (an escape), '@' (a user), ':' (a port) and the rest
            return std::nullopt;
    if (authorityEnd != std::string::npos) {
        const std::string rest = url.substr(authorityEnd);
        if (rest != "/")
            return std::nullopt; // a further path, a query or a fragment, even an empty one
    }
    const std::string name = asciiLowercase(host);
    for (const auto& [command, commandName] : commandNames)
        if (name == commandName)
            return command;
    return std::nullopt;
}

} // namespace nokto
