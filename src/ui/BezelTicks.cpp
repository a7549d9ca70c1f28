/*
 * Computes the geometry and look of a ring of ticks as plain values, with no drawing and nothing
 * kept between calls. `bezelTicks` places each tick by its index, asks `hoverWeight` for the
 * pointer's pull, takes hue, opacity and width from `restingLook`, and lets a flash override that
 * look. The plain flag switches off both the pull and the flash.
 */
#include "ui/BezelTicks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nokto {

namespace {

constexpr double pi = std::numbers::pi;

struct TickLook {
    TickHue hue;
    double opacity;
    double width;
};

// The look of tick i by the state, before the flash.
TickLook restingLook(const BezelInput& in, int i, int lit, bool major, double v) {
    switch (in.state) {
    case HeroState::ready: {
        // With 60 ticks at progress 0.5, `lit` is 30: tick 29 is the white head, ticks 0 to 28 are
        // the tail, rising from about 0.37 to 0.93 in opacity without a pull, and the others are
        // unlit.
        if (i == lit - 1)
            return {TickHue::white, 1, 2.1};
        if (i < lit - 1)
            return {TickHue::accentPale, in.plain ? 0.9 : std::min(1.0, 0.35 + 0.6 * (i + 1) / lit + 0.35 * v),
                    major ? 1.6 : 1.25};
        const double width = (major ? 1.3 : 1) + 0.65 * v;
        if (v > 0.05)
            return {TickHue::accentPale, std::min(0.22 + 0.72 * v, 0.95), width};
        return {TickHue::white, in.plain ? 0.26 : (major ? 0.19 : 0.11), width};
    }
    case HeroState::black: {
        const double width = (major ? 1.5 : 1.15) + 0.55 * v;
        if (v > 0.05)
            return {TickHue::accentPale, std::min(0.55 + 0.45 * v, 1.0), width};
        return {TickHue::accent, in.plain ? 0.85 : (major ? 0.72 : 0.42), width};
    }
    case HeroState::paused:
        return {TickHue::white, in.plain ? 0.35 : std::min((major ? 0.22 : 0.11) + 0.45 * v, 0.85),
                (major ? 1.3 : 1) + 0.45 * v};
    case HeroState::permission:
        return {TickHue::amber, std::min((major ? 0.82 : 0.42) + 0.35 * v, 1.0), (major ? 1.5 : 1.15) + 0.45 * v};
    }
    return {TickHue::white, 0, 0};
}

} // namespace

double bezelOuterDiameter(double size) { return 1.26 * size; }
double bezelInnerDiameter(double size) { return 1.04 * size; }

int litTickCount(HeroState state, double progress, int n) {
    switch (state) {
    case HeroState::ready: return std::max(1, static_cast<int>(std::round(std::clamp(progress, 0.0, 1.0) * n)));
    case HeroState::black: return n;
    case HeroState::paused:
    case HeroState::permission: return 0;
    }
    return 0;
}

double hoverWeight(double theta, double hoverAngle, int tickCount) {
    // For 60 ticks the spread is about 0.47 radians. The max keeps a count of 0 from dividing by
    // zero.
    const double spread = 4.5 / std::max(tickCount, 1) * 2 * pi;
    // fmod keeps the sign of the difference and leaves it within one turn either way, so a single
    // turn added or taken below is enough to reach the shorter way round.
    double d = std::fmod(theta - hoverAngle, 2 * pi);
    if (d > pi)
        d -= 2 * pi;
    if (d < -pi)
        d += 2 * pi;
    const double e = std::abs(d - 0.06);
    return e < spread ? (1 + std::cos(pi * e / spread)) / 2 : 0;
}

std::vector<BezelTick> bezelTicks(const BezelInput& in) {
    const int n = in.tickCount;
    std::vector<BezelTick> ticks;
    if (n <= 0)
        return ticks;
    ticks.reserve(static_cast<std::size_t>(n));
    const int lit = litTickCount(in.state, in.progress, n);
    const double rIn = bezelInnerDiameter(in.size) / 2 + 2.5;
    const double rOut = bezelOuterDiameter(in.size) / 2 - 2.5;
    const bool flashing = in.flash > 0.01 && !in.plain;
    for (int i = 0; i < n; ++i) {
        BezelTick t;
        // The quarter turn taken off puts tick 0 at the top; of 60 ticks, tick 15 comes out at
        // angle 0, pointing right.
        t.angle = 2 * pi * i / n - pi / 2;
        const bool major = i % 6 == 0;
        const double v = in.plain || !in.hoverAngle ? 0 : hoverWeight(t.angle, *in.hoverAngle, n);
        // Minor ticks start 1.8 further out than major ones, and a full pull cuts that inset to
        // 0.4.
        t.innerRadius = rIn + (major ? 0 : std::max(0.0, 1.8 - 1.4 * v));
        t.outerRadius = rOut + 2.2 * v;
        TickLook look = restingLook(in, i, lit, major, v);
        // Hue and opacity are replaced whatever the state, but the width is only ever raised, so
        // the 2.1 wide head stays as wide as it was.
        if (flashing)
            look = {TickHue::accentPale, std::min(0.55 + 0.45 * in.flash, 1.0), std::max(look.width, 1.8)};
        t.hue = look.hue;
        t.opacity = look.opacity;
        t.width = look.width;
        ticks.push_back(t);
    }
    return ticks;
}

BezelRings bezelRings(double flash, bool plain) {
    if (plain)
        return {0.45, 0.25};
    return {0.11 + 0.25 * flash, 0.06 + 0.14 * flash};
}

} // namespace nokto
