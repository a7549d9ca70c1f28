/*
 * Pure curves for the film scripts: easing, clamping, keyframe tracks and countdowns, each
 * computed from its arguments and, in FilmTime, the one time it holds.
 */
#include "films/FilmTiming.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace nokto {

double filmEase(double x) {
    if (std::isnan(x) || x < 0)
        return 0;
    if (x < 0.5)
        return 4 * x * x * x;
    if (x < 1)
        return 1 - std::pow(2 - 2 * x, 3) / 2;
    return 1;
}

double clamp01(double x) {
    if (std::isnan(x))
        return 0;
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

double filmPop(double p) {
    // p = 0 gives k = -1 and 1 − 2.2 + 1.2 = 0; p = 1 gives k = 0 and so 1.
    const double k = clamp01(p) - 1;
    return 1 + 2.2 * k * k * k + 1.2 * k * k;
}

FilmPoint filmTrack(const std::vector<FilmKey>& keys, double t) {
    assert(!keys.empty());
    if (t <= keys.front().time)
        return {keys.front().x, keys.front().y};
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const FilmKey& a = keys[i - 1];
            const FilmKey& b = keys[i];
            // With the keys in ascending time, a.time < t <= b.time holds here. Each stretch is
            // eased on its own, so the point comes to rest at each key.
            const double e = filmEase((t - a.time) / std::max(b.time - a.time, 1e-6));
            return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e};
        }
    }
    return {keys.back().x, keys.back().y};
}

double FilmTime::countdown(double a, double d) const {
    if (m_t < a || m_t >= a + d)
        return 0;
    return clamp01(1 - (m_t - a) / d);
}

double FilmTime::outCubic(double a, double d) const {
    const double u = clamp01((m_t - a) / d);
    return 1 - (1 - u) * (1 - u) * (1 - u);
}

} // namespace nokto
