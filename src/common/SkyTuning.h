#pragma once

#include <optional>

namespace nokto {

class Defaults;

// The two stored knobs of the star-field sky, read from the store; the view kit's sky takes them as a value.
struct SkyTuning {
    // The sky's animation rate when the store holds a usable one (1 to 240 frames a second).
    std::optional<double> driftFPS;
    // Twinkle groups per depth: 2 when the store asks for more than one, else 1.
    int twinkleGroups = 1;

    bool operator==(const SkyTuning&) const = default;
};

SkyTuning readSkyTuning(const Defaults& defaults);

// The rate F of every sky animation: the stored drift rate, else the caller's rate but at least 24.
double skyAnimationRate(const SkyTuning& tuning, int wantFps);

} // namespace nokto
