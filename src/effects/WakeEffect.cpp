/*
 * Turns effects into raw names and back through one table indexed by the enum's value, so both
 * lists must keep the same order.
 */
#include "effects/WakeEffect.h"

#include <array>

namespace nokto {

namespace {
constexpr std::array<std::string_view, 9> rawNames{"instant", "fade", "dissolve", "snap", "melt",
                                                    "tv",      "ink",  "eclipse",  "blackhole"};
}

std::string_view rawValue(WakeEffect effect) { return rawNames[static_cast<std::size_t>(effect)]; }

// A linear search; the match is exact, letter case included.
std::optional<WakeEffect> wakeEffectFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < rawNames.size(); ++i)
        if (rawNames[i] == raw)
            return static_cast<WakeEffect>(i);
    return std::nullopt;
}

} // namespace nokto
