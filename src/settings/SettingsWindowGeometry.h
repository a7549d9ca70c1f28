#pragma once

#include "platform/Geometry.h"

namespace nokto {

// The settings window's content size for an available area (the screen's visible frame less the window's
// decoration): the Advanced landscape size when asked and the area is wide enough, else the portrait size,
// then scaled by the zoom.
Size settingsContentSize(Size available, bool advanced, double zoom);

// The width the window's view lays out for: the zoomed width over the zoom, to the nearest point.
double settingsLayoutWidth(double zoomedWidth, double zoom);

// The zoom steps, in order; 1.0 is the reset value.
inline constexpr double settingsZoomSteps[] = {0.85, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5};
// The next step from `zoom` in a direction (negative out, positive in, zero the reset value). A zoom between
// two steps moves to the neighbouring one in that direction.
double settingsZoomStep(double zoom, int direction);
// The whole percentage a stored zoom shows as: 100 when not finite, 85 below 0.85, at most 150, truncated.
int settingsZoomPercent(double stored);

// Whether the pointer is in the window's top band, where the title band shows while the screens are black:
// with the band shown, within the frame widened by 8 points and from 8 above the top to 104 below it; with it
// hidden, within the frame and the top 48 points. False while the window is hidden.
bool pointerInTopBand(const Rect& frame, Point pointer, bool bandShown, bool windowVisible);
// Whether the pointer is within 28 points of the window's edge, inside or outside.
bool pointerNearEdge(const Rect& frame, Point pointer);

} // namespace nokto
