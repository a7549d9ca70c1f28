#pragma once

#include "common/HeroState.h"

#include <optional>
#include <vector>

namespace nokto {

// The dial around the hero orb, apart from drawing: which ticks are lit, how the pointer lengthens and
// brightens the ticks near it, and every tick's colour, opacity and width. Angles are radians on screen,
// 0 pointing right and growing clockwise (y downwards); tick 0 points straight up.

enum class TickHue { white, accentPale, accent, amber };

struct BezelInput {
    HeroState state = HeroState::ready;
    double progress = 0; // used while ready; clamped to 0 ... 1
    double size = 0;     // diameter of the orb inside the bezel
    int tickCount = 0;
    std::optional<double> hoverAngle;
    double flash = 0;
    bool plain = false;
};

struct BezelTick {
    double angle = 0;
    double innerRadius = 0, outerRadius = 0; // from the centre
    TickHue hue = TickHue::white;
    double opacity = 0;
    double width = 0;
    bool operator==(const BezelTick&) const = default;
};

// Outer and inner ring diameters: 1.26 and 1.04 × size.
double bezelOuterDiameter(double size);
double bezelInnerDiameter(double size);
// The ticks lit while ready (at least one), all while black, none while paused or waiting for permission.
int litTickCount(HeroState state, double progress, int tickCount);
// The pointer's pull on a tick at angle θ: 1 at 0.06 radians clockwise of the pointer, falling smoothly to 0
// four and a half tick spacings away on either side, wrapping across a full turn.
double hoverWeight(double theta, double hoverAngle, int tickCount);
std::vector<BezelTick> bezelTicks(const BezelInput& input);

// The opacities of the outer and inner rings (white): brighter with the flash, fixed in the plain look.
struct BezelRings {
    double outerOpacity = 0, innerOpacity = 0;
};
BezelRings bezelRings(double flash, bool plain);

} // namespace nokto
