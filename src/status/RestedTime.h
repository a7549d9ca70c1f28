#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// How long the screens rested under the black, today and in all, with the rest running now (`restedFrom`,
// absent while the screens do not rest) added on top of what the store holds.

// Local midnight that begins the day of `moment`, in the user's time zone.
WallTime startOfDay(WallTime moment);

// Today's stored seconds plus the running rest's part since midnight, never negative.
double restedSecondsTodayNow(const Defaults& defaults, WallTime now, std::optional<WallTime> restedFrom);
// The stored total plus the whole running rest, raised to today's figure when smaller.
double restedSecondsTotalNow(const Defaults& defaults, WallTime now, std::optional<WallTime> restedFrom);

// The day counting began in the medium date form of the language ("Dec 14, 2026", "14 dic 2026"): the
// stored start day, else the day of a positive stored day figure; none when neither exists or it does not
// parse as a day.
std::optional<std::string> restedSinceText(const Defaults& defaults, std::string_view language);

// Adds a finished rest to the store: the whole span to the total, the part since today's midnight to
// today's figure, and the start day once. A span of no length adds nothing.
void recordRest(Defaults& defaults, WallTime from, WallTime now);

} // namespace nokto
