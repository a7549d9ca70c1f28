#pragma once

#include <functional>

namespace nokto {

// Reads one environment variable; nothing when it is unset. Passed in so that tests choose the environment.
using EnvironmentLookup = std::function<const char*(const char*)>;

} // namespace nokto
