#pragma once

#include "overlay/LitBy.h"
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

// The holes of lit parts, as the overlay takes them.
inline std::vector<Lit> litsOf(const std::vector<LitPart>& parts) {
    std::vector<Lit> out;
    out.reserve(parts.size());
    for (const LitPart& p : parts)
        out.push_back(p.lit);
    return out;
}

// Per lit window number, the screen frames of the windows in front of it that reach into its holes.
using CutMap = std::map<std::uint32_t, std::vector<Rect>>;

} // namespace nokto
