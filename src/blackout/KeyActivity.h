#pragma once

#include "platform/Clock.h"

namespace nokto::Exits {

// Key-down times learned from the session's event source while the key monitors cannot be trusted.
struct KeyActivity {
    Seconds fallbackAt = distantPast; // uptime; only moves forward
    bool previouslySeen = true;        // the keys were monitored at the previous measurement
};

} // namespace nokto::Exits
