#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

namespace nokto {

// Starts the program at `executable` in a session of its own with "--nokto-updated-relaunch", its
// standard streams on the null device: its process id, or the reason when it could not be started.
std::variant<pid_t, std::string> relaunchProgram(const std::string& executable);

// How a copy this process started has ended: its exit status, or 128 + the signal that ended it; none while
// it runs (or when it is not this process's child, so nothing can be told).
std::optional<int> relaunchedCopyExitStatus(pid_t copy);

} // namespace nokto
