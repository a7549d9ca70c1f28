#pragma once

#include "common/HeroState.h"
#include "ui/BezelTicks.h"
#include "ui/PaintedArea.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QTransform>

#include <optional>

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
// The bezel's ticks drawn once into a picture and copied while they look the same: the countdown's ring steps on
// every second, a tick lights far less often. Made once the ticks looked the same in two paints running, so a
// moving pointer does not make one a frame. Kept by the one button whose bezel it draws.
class BezelTicksPicture {
public:
    // Draws the ticks from the picture, as `p` would draw them about `centre`; false when they are to be drawn
    // one by one (they just changed, or the painter turns or shears).
    bool draw(QPainter& p, QPointF centre, const BezelInput& input, double pixelScale);

private:
    struct Look {
        HeroState state = HeroState::ready;
        int lit = 0;
        double size = 0;
        int tickCount = 0;
        std::optional<double> hoverAngle;
        bool plain = false;
        double pixelScale = 0;
        QPointF phase; // the centre's place within its device pixel
        bool operator==(const Look&) const = default;
    };
    // Whether two looks differ at most in the ticks lit: the countdown's step, drawn into the picture in place.
    static bool onlyLitDiffers(Look a, const Look& b);
    // Draws again, in the picture, the ticks that look otherwise under `in`.
    void relight(const BezelInput& in);

    QImage m_image;
    Look m_look;
    std::optional<Look> m_seen;
    // What the picture's ticks were drawn from, and where they were placed in it.
    BezelInput m_input;
    QTransform m_placed;
};

// Draws the radial bezel's rings and ticks centred on `centre`, `pixelScale` pixels a point. Ticks wholly outside
// `area` are left out. With `kept`, ticks that look as in the last paint are copied from its picture.
void paintBezel(QPainter& p, QPointF centre, const BezelInput& input, double pixelScale,
                const PaintedArea& area = {}, BezelTicksPicture* kept = nullptr);
// The colour of a bezel tick.
QColor tickColour(TickHue hue, double opacity);
// The rim's colour in each state.
QColor orbRimColour(HeroState state);
// Lets go of the orb's pictures made for each size and pixel scale; they are made again when next drawn.
void dropOrbPictures();

} // namespace nokto
