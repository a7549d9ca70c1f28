/*
 * Decides whether a window shrank as a whole and, if so, carries its bar strip over to the new
 * size and position. placedBars has scaledBars scale the stored strip from the measured size to
 * the present one and only then shifts it to the window's corner, because the strip is stored
 * relative to that corner. A refusal at either step comes back as an empty result.
 */
#include "video/BarGeometry.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr double minimumOldSide = 60;
constexpr double minimumNewSide = 30;
constexpr double minimumRatio = 0.08;
// The two ratios may differ this much (relative) and still be one zoom; else the rounding of a shrunk
// window's sides is allowed this many points when both shrank.
constexpr double ratioTolerance = 0.025;
constexpr double shrunkRatio = 0.995;
constexpr double roundingPoints = 2.5;
constexpr double thinnestBars = 4;

} // namespace

bool isUniformShrink(double ow, double oh, double nw, double nh) {
    const bool finite = std::isfinite(ow) && std::isfinite(oh) && std::isfinite(nw) && std::isfinite(nh);
    if (!finite || ow < minimumOldSide || oh < minimumOldSide || nw < minimumNewSide || nh < minimumNewSide ||
        !(nw < ow) || !(nh < oh))
        return false;
    const double rw = nw / ow;
    const double rh = nh / oh;
    if (rw < minimumRatio || rh < minimumRatio)
        return false;
    if (std::fabs(rw - rh) / std::max(rw, rh) <= ratioTolerance)
        return true;
    // This lets small windows pass when rounding upsets the ratios: 200 × 200 to 40 × 42 gives 0.2
    // and 0.21, about 4.8 % apart, yet each side is only 2 points from what the other ratio
    // predicts.
    return rw <= shrunkRatio && rh <= shrunkRatio && std::fabs(nh - oh * rw) <= roundingPoints &&
           std::fabs(nw - ow * rh) <= roundingPoints;
}

std::optional<WindowRect> scaledBars(const WindowRect& bars, Size old, Size now) {
    // Must come first: isUniformShrink rejects equal sizes, so an unchanged window would lose its
    // strip.
    if (old == now)
        return bars;
    if (!isUniformShrink(old.width, old.height, now.width, now.height))
        return std::nullopt;
    const double sx = now.width / old.width;
    const double sy = now.height / old.height;
    const WindowRect scaled{sx * bars.minX(), sy * bars.minY(), sx * bars.width, sy * bars.height};
    if (scaled.width > 0 && scaled.height >= thinnestBars && scaled.height <= now.height / 2)
        return scaled;
    return std::nullopt;
}

std::optional<WindowRect> placedBars(const MeasuredBrowserBars& measured, const WindowRect& bounds) {
    if (!measured.bars)
        return std::nullopt;
    const std::optional<WindowRect> bars = scaledBars(*measured.bars, measured.size, bounds.size());
    if (!bars)
        return std::nullopt;
    return bars->offsetBy(bounds.minX(), bounds.minY());
}

} // namespace nokto
