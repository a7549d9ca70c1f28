#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nokto {

// What one run of duskcmd sends: the member of the signal and its payload (absent sends "").
struct DuskSignal {
    std::string member;
    std::optional<std::string> payload;
};

// A command line that sends nothing: the usage line for standard error.
struct DuskUsageError {
    std::string line;
};

// "--help" or "-h": the usage, asked for, for standard output.
struct DuskHelp {
    std::string line;
};

inline constexpr const char* duskUsage = "usage: duskcmd status [inspect|flight] | news [why] | claude <event>";
inline constexpr const char* duskClaudeUsage = "usage: duskcmd claude <event>";

// Reads the arguments after the program name. `hostApp` is asked only for a news or claude event that names
// no app. An agent's event that finds no app around it takes `callerName` (the calling program's name): the
// agent is then that program, not an app of another desktop.
std::variant<DuskSignal, DuskUsageError, DuskHelp> readDuskArguments(
    const std::vector<std::string>& arguments, const std::function<std::optional<std::string>()>& hostApp,
    const std::function<std::optional<std::string>()>& callerName = {});

} // namespace nokto
