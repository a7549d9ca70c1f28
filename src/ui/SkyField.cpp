/*
 * Works out where the stars stand, how bright they are at a given time and how far they move,
 * without drawing or keeping state between calls. makeSkyStars lays the stars out once, and
 * swellAmounts later measures that list against the pointer. groupTwinkle and heroTwinkle only
 * describe a twinkle, whose value at a moment comes from opacityAt. Both shifts run against the
 * offset they are given and grow with the depth.
 */
#include "ui/SkyField.h"

#include "ui/UnitHash.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr double swellReach = 140;

// The ease-in-ease-out curve of the twinkles.
double easeInOut(double x) {
    // The cubic bezier (0.42, 0, 0.58, 1), solved for x by bisection.
    double lo = 0, hi = 1, t = x;
    // bx rises steadily with t, so 24 halvings pin t to within about 1e-7 of the point where the
    // curve reaches x.
    for (int i = 0; i < 24; ++i) {
        t = (lo + hi) / 2;
        const double bx = 3 * (1 - t) * (1 - t) * t * 0.42 + 3 * (1 - t) * t * t * 0.58 + t * t * t;
        (bx < x ? lo : hi) = t;
    }
    return 3 * (1 - t) * t * t + t * t * t;
}

} // namespace

std::vector<SkyStar> makeSkyStars(int count, double W, double H) {
    std::vector<SkyStar> stars;
    stars.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const long long seed = 7LL * i;
        SkyStar s;
        const double m = unitHash(seed + 1);
        // With m = 0.5 a hero gets radius 2.1 and any other star 0.9; squaring m favours small
        // radii.
        s.r = i < 8 ? 0.6 * m + 1.8 : 1.2 * m * m + 0.6;
        s.warm = unitHash(seed + 9) > 0.92;
        const double speed = 5 * unitHash(seed + 3) + 2;
        // Cuts the span from 2 to 7 into thirds: a hash of 0.4 gives speed 4 and so depth 1.
        s.depth = speed < 3.67 ? 0 : speed < 5.33 ? 1 : 2;
        s.x0 = W * unitHash(seed + 6);
        s.y = H * unitHash(seed + 8);
        s.a0 = static_cast<float>(0.5 * unitHash(seed + 2) + 0.5);
        if (i < 8)
            s.hero = i;
        stars.push_back(s);
    }
    return stars;
}

int liveStarCount(int count, bool minimal) { return minimal ? count / 2 : count; }

double Twinkle::opacityAt(double t) const {
    if (duration <= 0)
        return to;
    const double phase = (t + offset) / duration;
    const double leg = std::floor(phase);
    double x = phase - leg;
    // Odd legs run backwards. With from 0.55, to 1, duration 2.6 and no offset, t = 3.9 gives
    // phase 1.5, leg 1 and x = 0.5, so the opacity is 0.775.
    if (static_cast<long long>(leg) % 2 != 0)
        x = 1 - x;
    return from + (to - from) * easeInOut(x);
}

Twinkle groupTwinkle(int depth, int group) {
    return {0.55, 1, 2.6 + 1.1 * depth + 1.7 * group, 0.9 * (group + 2 * depth)};
}

Twinkle heroTwinkle(const SkyStar& star, int i) {
    const long long seed = 7LL * i;
    return {0.4 * star.a0, star.a0, (8 * unitHash(seed + 4) + 3) * 0.5, 6 * unitHash(seed + 5)};
}

Shift planeShift(int depth, double px, double py, double w, double h) {
    const double k = depth + 1;
    // With the pointer on the right edge px - w / 2 is half of w, so depth 2 moves by -9.
    return {k * 3 * (-(px - w / 2) / std::max(w, 1.0) * 2), k * 3 * (-(py - h / 2) / std::max(h, 1.0) * 2)};
}

Shift windowShift(int depth, const Frame& window, const Frame& visible) {
    const double k = depth + 1;
    const double dx = std::clamp((window.x + window.width / 2 - (visible.x + visible.width / 2)) /
                                     std::max(visible.width / 2, 1.0), -1.0, 1.0);
    const double dy = std::clamp((window.y + window.height / 2 - (visible.y + visible.height / 2)) /
                                     std::max(visible.height / 2, 1.0), -1.0, 1.0);
    // y grows downwards here: a window below the centre moves the field up, against its offset.
    return {-6 * k * dx, -6 * k * dy};
}

std::map<int, double> swellAmounts(const std::vector<SkyStar>& stars, double px, double py) {
    std::map<int, double> swollen;
    for (std::size_t j = 0; j < stars.size(); ++j) {
        const SkyStar& s = stars[j];
        // The height alone rules out stars too far above or below before the costlier distance is
        // taken.
        if (std::abs(s.y - py) > swellReach)
            continue;
        const double d = std::hypot(s.x0 - 10 - px, s.y - py);
        if (d < swellReach)
            swollen[static_cast<int>(j)] = 1 - d / swellReach;
    }
    return swollen;
}

bool sparkNeedsUpdate(bool hasSpark, double previous, double amount) {
    return !hasSpark || std::abs(amount - previous) > 0.04;
}

} // namespace nokto
