#pragma once

#include <optional>
#include <string>

namespace nokto {

// Starts the program at `executable` in a session of its own with "--nokto-updated-relaunch", its
// standard streams on the null device. The reason when it could not be started, else none.
std::optional<std::string> relaunchProgram(const std::string& executable);

} // namespace nokto
