#pragma once

#include "ui/NightPalette.h"

class QWidget;

namespace nokto {

// Fades a widget in or out through an opacity layer that is dropped once the widget stands fully shown (a
// layer costs every frame). Out, the widget is hidden at the end, or kept at opacity 0 holding its place and
// letting the pointer through (`keepPlace`). Not animated, it lands at once. A new fade replaces a running one.
namespace WidgetFade {

void fade(QWidget* widget, bool shown, const TimingCurve& curve, bool animated, bool keepPlace = false);
// Fades a widget just put on screen in from transparent.
void fadeInFromNothing(QWidget* widget, const TimingCurve& curve, bool animated);
// The widget moves in from `dx` points to the side to its place, along `curve`.
void slideIn(QWidget* widget, double dx, const TimingCurve& curve);
// A fade or slide of the widget is running.
bool running(const QWidget* widget);

// Curves the settings window uses beside the snap curve.
TimingCurve easeOut(double seconds);
TimingCurve easeIn(double seconds);
// The sidebar's entrance curve.
TimingCurve shutter(double seconds);

} // namespace WidgetFade

} // namespace nokto
