#pragma once

#include "lighting/LitBy.h"
#include "overlay/Lit.h"

#include <cstdint>
#include <map>
#include <vector>

namespace nokto {

// One lit hole with the reason it is lit for.
struct LitPart {
    LitBy by = LitBy::kept;
    Lit lit;
};

// Per lit window number, the screen frames of the windows in front of it that reach into its holes.
using CutMap = std::map<std::uint32_t, std::vector<Rect>>;

} // namespace nokto
