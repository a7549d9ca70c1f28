#pragma once

#include "platform/Clock.h"

#include <string>

namespace nokto {

// A moment as "2025-03-01 06:00:00 +0000": its date and time in UTC with a zero offset.
std::string dateDescription(WallTime time);

} // namespace nokto
