#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QRectF>

namespace nokto {

// The one dark look shared by the settings window, the quick panel, the films and the tour: colours and the
// two sheens. Each value is built once, on first use, and shared; nothing changes it at run time.
namespace NightPalette {
const QColor& ink();
const QColor& inkRaised();
const QColor& inkElevated();
const QColor& inkVeil();
const QColor& fill();
const QColor& stroke();
const QColor& fillFaint();
const QColor& text();
const QColor& paper();
const QColor& textSecondary();
const QColor& textTertiary();
const QColor& accent();
const QColor& accentPale();
const QColor& mint();
const QColor& amber();
const QColor& amberPale();

// White at the given opacity.
QColor white(double opacity);
// A colour at a new opacity (multiplied into its own).
QColor withOpacity(const QColor& colour, double opacity);

// The sheens laid over a rectangle: glass from the top-leading to the bottom-trailing corner, card from top
// to bottom.
QLinearGradient glassSheen(const QRectF& over);
QLinearGradient cardSheen(const QRectF& over);
} // namespace NightPalette

// The shared curve of controls that change state: a fast start and a long, soft landing.
struct TimingCurve {
    QEasingCurve curve;
    double duration = 0;
};

namespace NightMotion {
const TimingCurve& snap();
// The snap curve with another duration (the pressed style uses 0.15 s).
TimingCurve snapLasting(double seconds);
} // namespace NightMotion

} // namespace nokto
