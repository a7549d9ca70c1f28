#pragma once

#include "platform/Clock.h"

namespace nokto {

// When a pause "until tomorrow" chosen at `now` ends: tomorrow at 06:00 local time (the next valid time when
// 06:00 does not exist that day, the first when it occurs twice), even when chosen just after midnight.
WallTime tomorrowResumeDate(WallTime now);

} // namespace nokto
