#include "common/SkyTuning.h"

#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {

SkyTuning readSkyTuning(const Defaults& defaults) {
    SkyTuning tuning;
    // A rate outside 1 to 240 (0, negative, not finite, huge) would give a frame interval of zero, a
    // negative one or none at all: it reads as absent.
    const double drift = settings::skyDriftFPS.read(defaults);
    if (drift >= 1)
        tuning.driftFPS = drift;
    tuning.twinkleGroups = settings::skyTwinkleGroups.read(defaults) > 1 ? 2 : 1;
    return tuning;
}

double skyAnimationRate(const SkyTuning& tuning, int wantFps) {
    return tuning.driftFPS.value_or(std::max(wantFps, 24));
}

} // namespace nokto
