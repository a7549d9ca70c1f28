#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// What a hook message from the command-line tool names: the app it is about (when it names one) and the event.
struct HookPayload {
    std::optional<std::string> app;
    std::string event;
    friend bool operator==(const HookPayload&, const HookPayload&) = default;
};

// Splits a hook message. The tool's hook form is "__nokto_hook__", a tab, the app, a tab and the event; any
// other text is the bare event. Missing or empty parts take the defaults.
HookPayload parseHookPayload(const std::optional<std::string>& payload, const std::optional<std::string>& defaultApp,
                             const std::string& defaultEvent);

// Control and format characters become blanks, runs of white space one blank with both ends trimmed, and the
// result is cut to `limit` characters as a reader counts them; the default when nothing is left.
std::optional<std::string> cleanHookField(const std::optional<std::string>& text,
                                          const std::optional<std::string>& fallback, std::size_t limit);

// A running app as a hook's app text is matched against it.
struct HookAppCandidate {
    std::optional<std::string> bundleId;
    std::optional<std::string> name;
};

// The identifier of the listed app the text names (by identifier, ignoring case, or by name, with or without
// ".app"), else the text itself when it looks like an identifier (holds a dot); none otherwise.
std::optional<std::string> matchRunningApp(const std::optional<std::string>& candidate,
                                           const std::vector<HookAppCandidate>& apps);

} // namespace nokto
