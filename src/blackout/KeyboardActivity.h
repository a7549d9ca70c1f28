#pragma once

#include "platform/Clock.h"

#include <string>

namespace nokto {

// The age of the most recent keyboard or pointer event and a label naming its source.
struct KeyboardActivity {
    std::string source;
    Seconds seconds = 0;
};

} // namespace nokto
