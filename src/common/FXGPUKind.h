#pragma once

#include <optional>

namespace nokto {

// The effect kinds the GPU renderer understands. The raw values go into the renderer's uniform block, so
// they are fixed; `ink` exists in the renderer although no wake effect maps to it.
enum class FXGPUKind : int {
    snap = 0,
    burn = 1,
    melt = 2,
    eclipse = 3,
    fade = 4,
    dissolve = 5,
    tv = 6,
    blackhole = 7,
    ink = 8,
};

// The kind of a raw value; 9 and above (and anything negative) mean no kind at all.
inline std::optional<FXGPUKind> fxGPUKindFromRaw(int raw) {
    if (raw < 0 || raw > 8)
        return std::nullopt;
    return static_cast<FXGPUKind>(raw);
}

} // namespace nokto
