#pragma once

#include "blackout/KeyActivity.h"

namespace nokto {

// The idle measure's bookkeeping while input is scoped to the covered screens.
struct ScopedActivity {
    Exits::KeyActivity hiddenKeys;        // key-down and modifier events, for the scoped measure
    Seconds explicitWakeAt = distantPast; // uptime // an explicit wake request counts as input everywhere
};

} // namespace nokto
