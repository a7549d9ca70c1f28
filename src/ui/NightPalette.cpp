/*
 * Makes the shared colours, the white sheens and the easing curve. The macro turns each named
 * colour into a function around its own static, so a colour may be built from another function, as
 * the fills are from white, without depending on the order in which files are initialised. The
 * sheens and the plain helpers return new values at each call.
 */
#include "ui/NightPalette.h"

namespace nokto {

namespace {

QColor rgb(int r, int g, int b, double opacity = 1) {
    QColor c = QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f);
    c.setAlphaF(float(opacity));
    return c;
}

// Function-local statics: built once, thread-safely, at their first read.
#define NOKTO_COLOUR(name, ...)                                                                                \
    const QColor& name() {                                                                                     \
        static const QColor value = __VA_ARGS__;                                                               \
        return value;                                                                                          \
    }

// The three opacities stand at the start, the middle and the end. The points are absolute, so a
// sheen fits only the rectangle it was made for and is made anew when that moves or grows.
QLinearGradient sheen(QPointF from, QPointF to, double a, double b, double c) {
    QLinearGradient g(from, to);
    g.setColorAt(0, NightPalette::white(a));
    g.setColorAt(0.5, NightPalette::white(b));
    g.setColorAt(1, NightPalette::white(c));
    return g;
}

} // namespace

namespace NightPalette {
NOKTO_COLOUR(ink, rgb(10, 11, 14))
NOKTO_COLOUR(inkRaised, rgb(12, 13, 16))
NOKTO_COLOUR(inkElevated, rgb(18, 19, 24))
NOKTO_COLOUR(inkVeil, rgb(10, 11, 14, 0.92))
NOKTO_COLOUR(fill, white(0.08))
NOKTO_COLOUR(stroke, white(0.13))
NOKTO_COLOUR(fillFaint, white(0.07))
NOKTO_COLOUR(text, white(1))
NOKTO_COLOUR(paper, rgb(244, 245, 247))
NOKTO_COLOUR(textSecondary, white(0.74))
NOKTO_COLOUR(textTertiary, white(0.56))
NOKTO_COLOUR(accent, rgb(158, 197, 255))
NOKTO_COLOUR(accentPale, rgb(234, 242, 255))
NOKTO_COLOUR(mint, rgb(91, 227, 161))
NOKTO_COLOUR(amber, rgb(255, 180, 84))
NOKTO_COLOUR(amberPale, rgb(255, 227, 176))

QColor white(double opacity) { return rgb(255, 255, 255, opacity); }

// The colour's own alpha counts: textSecondary (0.74) at 0.5 comes out at 0.37.
QColor withOpacity(const QColor& colour, double opacity) {
    QColor c = colour;
    c.setAlphaF(float(colour.alphaF() * opacity));
    return c;
}

QLinearGradient glassSheen(const QRectF& r) { return sheen(r.topLeft(), r.bottomRight(), 0.22, 0.07, 0.02); }
// In a card 100 high the white is 0.12 at the top, 0.09 at 25 and 0.06 at 50.
QLinearGradient cardSheen(const QRectF& r) { return sheen(r.topLeft(), r.bottomLeft(), 0.12, 0.06, 0.03); }
} // namespace NightPalette

#undef NOKTO_COLOUR

namespace NightMotion {
// The spline starts at (0, 0) by itself and has to end at (1, 1) to be a whole easing curve. Both
// control points lie at height 1, which gives the steep start and flat end.
TimingCurve snapLasting(double seconds) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1), QPointF(0.3, 1), QPointF(1, 1));
    return {curve, seconds};
}

const TimingCurve& snap() {
    static const TimingCurve value = snapLasting(0.18);
    return value;
}
} // namespace NightMotion

} // namespace nokto
