/*
 * Computes the compact 3:4 size from whole units and scales it by a zoom validated by the same
 * setting that reads it, so stored and passed values obey one rule.
 */
#include "settings/SettingsWindowSize.h"

#include "common/SettingsReaders.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

double clampedZoom(double zoom) { return settings::settingsZoom.validated(zoom); }

} // namespace

double effectiveSettingsZoom(const Defaults& defaults) {
    return settings::settingsZoom.read(defaults);
}

// For 1000 by 700 the height of 660 limits: 165 units, hence 495 by 660. Areas too small for one
// unit still give 3 by 4.
Size fittedSettingsSize(double w, double h) {
    const double a = w - 40;
    const double b = h - 40;
    double e = 4;
    if (a >= 3)
        e = b >= 4 ? std::min(a / 0.75, b < 800 ? b : 800.0) : std::min(a / 0.75, 4.0);
    const double unit = std::max(std::floor(e * 0.25), 1.0);
    return {3 * unit, 4 * unit};
}

Size zoomedSettingsSize(Size size, double zoom, double screenWidth, double screenHeight) {
    const double z = clampedZoom(zoom);
    if (std::abs(z - 1) <= 0.001)
        return size;
    const double capWidth = std::max(std::floor(screenWidth - 40), 320.0);
    const double capHeight = std::max(std::floor(screenHeight - 40), 420.0);
    return {std::min(std::floor(size.width * z), capWidth), std::min(std::floor(size.height * z), capHeight)};
}

} // namespace nokto
