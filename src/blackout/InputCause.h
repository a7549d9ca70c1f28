#pragma once

#include "blackout/BlackoutState.h"
#include "blackout/KeyboardActivity.h"
#include "platform/Clock.h"

#include <string>

namespace nokto {

// What the input the idle measure counts last came from, as a wake logs it: the youngest of the terms the
// measure takes (the keys and pointer as `keys` names them, the covered screens' input while input is
// scoped, the news, an explicit wake request). `lastNews` and `now` are uptime.
std::string inputCause(const BlackoutState& blackout, const KeyboardActivity& keys, Seconds lastNews, Seconds now);

} // namespace nokto
