// The arithmetic of the settings window: its size on a screen, its zoom steps and its pointer bands.
#include "settings/SettingsWindowGeometry.h"

#include "settings/SettingsWindowSize.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr double screenMargin = 40;
constexpr double advancedMinWidth = 320;
constexpr double advancedThreshold = 720;
constexpr double advancedMaxWidth = 900;
constexpr double advancedMinHeight = 420;
constexpr double advancedMaxHeight = 760;

} // namespace

// The zoom is applied last, on whichever base size was chosen. An area of 1280 by 900 with
// Advanced gives 900 by 760; at zoom 1.2 that becomes 1080 by 860, the height being cut from 912
// to the area less 40. An area 740 wide leaves 700, below the threshold, and gets the portrait
// size.
Size settingsContentSize(Size available, bool advanced, double zoom) {
    Size size = fittedSettingsSize(available.width, available.height);
    const double wide = std::max(std::floor(available.width - screenMargin), advancedMinWidth);
    if (advanced && wide >= advancedThreshold) {
        size = {std::min(wide, advancedMaxWidth),
                std::min(std::max(std::floor(available.height - screenMargin), advancedMinHeight), advancedMaxHeight)};
    }
    return zoomedSettingsSize(size, zoom, available.width, available.height);
}

// A zoom of zero or less counts as 1, which avoids dividing by zero. A width capped at 600 with
// zoom 1.5 lays out for 400.
double settingsLayoutWidth(double zoomedWidth, double zoom) {
    return std::round(zoomedWidth / (zoom > 0 ? zoom : 1.0));
}

double settingsZoomStep(double zoom, int direction) {
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.85, 1.5) : 1.0;
    if (direction == 0)
        return 1.0;
    if (direction < 0) {
        // The 0.005 slack treats a value stored slightly off a step as that step: 1.0999 going up
        // gives 1.2, not 1.1. The steps ascend, so the last one below the limit is the nearest.
        const double below = z - 0.005;
        double result = 0.85;
        for (double step : settingsZoomSteps)
            if (step < below)
                result = step;
        return result;
    }
    const double above = z + 0.005;
    for (double step : settingsZoomSteps)
        if (step > above)
            return step;
    return 1.5;
}

int settingsZoomPercent(double stored) {
    if (!std::isfinite(stored))
        return 100;
    if (stored < 0.85)
        return 85;
    // The small addition keeps truncation from losing a percent to binary rounding: 1.15 * 100
    // comes out just under 115.
    return int(std::trunc(std::min(stored, 1.5) * 100 + 1e-9));
}

bool pointerInTopBand(const Rect& frame, Point pointer, bool bandShown, bool windowVisible) {
    if (!windowVisible)
        return false;
    const double top = frame.maxY();
    // The area that keeps the band is larger than the one that brings it up, so it does not
    // flicker at the boundary. With the top at 1000, a pointer at 930 keeps a shown band but does
    // not raise a hidden one.
    if (bandShown)
        return pointer.x >= frame.minX() - 8 && pointer.x <= frame.maxX() + 8 && pointer.y <= top + 8 &&
               pointer.y >= top - 104;
    return pointer.x >= frame.minX() && pointer.x <= frame.maxX() && pointer.y <= top && pointer.y >= top - 48;
}

bool pointerNearEdge(const Rect& frame, Point pointer) {
    const Rect outer{frame.x - 28, frame.y - 28, frame.width + 56, frame.height + 56};
    // In a window 56 points or less in either direction this has no extent, so every point inside
    // the outer rectangle counts as near the edge.
    const Rect inner{frame.x + 28, frame.y + 28, frame.width - 56, frame.height - 56};
    auto inside = [&](const Rect& r) {
        return r.width > 0 && r.height > 0 && pointer.x >= r.minX() && pointer.x <= r.maxX() &&
               pointer.y >= r.minY() && pointer.y <= r.maxY();
    };
    return inside(outer) && !inside(inner);
}

} // namespace nokto
