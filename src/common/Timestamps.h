#pragma once

#include "platform/Clock.h"

#include <string>

namespace nokto {

// "2025-01-31T08:05:09Z": UTC, whole seconds; the form of log lines.
std::string logTimestamp(WallTime time);

// "2025-01-31T08:05:09.123Z": UTC with milliseconds; the form of the diagnostic files.
std::string isoTimestamp(WallTime time);

// "2025-03-01 06:00:00 +0000": the date and time in UTC with a zero offset, the seconds cut off downwards;
// the form in which log lines quote a moment.
std::string dateDescription(WallTime time);

// The system's wall clock, for writers that run on any thread and have no Clock at hand.
WallTime systemWallTime();

} // namespace nokto
