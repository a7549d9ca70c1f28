#pragma once

#include "common/HeroState.h"
#include "ui/BezelTicks.h"
#include "ui/PaintedArea.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace nokto {

// What the hero orb draws: the state, the body's diameter, whether the halo arc shows, how far the spark is
// turned (degrees, clockwise) and the plain look.
struct OrbLook {
    HeroState state = HeroState::ready;
    double size = 100;
    bool halo = true;
    double sparkOffsetDegrees = 0;
    bool plain = false;
};

// Draws the orb centred on `centre` (it reaches 0.65 × size from it); `pixelScale` is the painter's pixels
// per point, for the blurred parts. The spark is left out where it lies wholly outside `area`.
void paintOrb(QPainter& p, QPointF centre, const OrbLook& look, double pixelScale, const PaintedArea& area = {});
// Draws the radial bezel's rings and ticks centred on `centre`, `pixelScale` pixels a point. Ticks wholly outside
// `area` are left out.
void paintBezel(QPainter& p, QPointF centre, const BezelInput& input, double pixelScale,
                const PaintedArea& area = {});
// The colour of a bezel tick.
QColor tickColour(TickHue hue, double opacity);
// The rim's colour in each state.
QColor orbRimColour(HeroState state);
// Lets go of the orb's pictures made for each size and pixel scale; they are made again when next drawn.
void dropOrbPictures();

} // namespace nokto
