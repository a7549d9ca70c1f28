#pragma once

#include "platform/Defaults.h"
#include "platform/Geometry.h"

namespace nokto {

// The settings window's zoom: "settingsZoom" clamped to 0.85...1.5; 1 when absent, not a number or not finite.
double effectiveSettingsZoom(const Defaults& defaults);

// The compact settings window for a visible area of w x h points: three units wide and four high, at most
// 800 points high and 40 points smaller than the area each way.
Size fittedSettingsSize(double w, double h);

// The size scaled by the zoom (clamped as above), capped by the screen less 40 points (at least 320 x 420);
// unchanged within 0.001 of 1.
Size zoomedSettingsSize(Size size, double zoom, double screenWidth, double screenHeight);

} // namespace nokto
