#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

class QPainter;

namespace nokto {

// A progress ring's round-ended stroke along the circle, clockwise from the top to the progress, drawn
// smoothed or blurred into a glow. Stretches of the ring that do not overlap add up to the whole ring, and a
// blur is linear: the whole steps passed are kept in a layer each new step is added to, and a move of the
// progress draws only the short rest from the last whole step to the end. One arc belongs to one ring.
class ProgressArc {
public:
    // What the arc looks like: the circle's radius and the stroke's width (points), its colour, the blur
    // (points; none for the stroke itself) and the pixels a point.
    struct Look {
        double radius = 0;
        double width = 0;
        QColor colour;
        double blur = 0;
        double pixelScale = 1;
        bool operator==(const Look&) const = default;
    };

    // Draws the arc about `centre` up to `progress` (0 ... 1).
    void paint(QPainter& p, QPointF centre, const Look& look, double progress);

private:
    // A stretch's picture: its image, and where that lies from the ring's centre, in points.
    struct Stretch {
        QImage image;
        QPointF origin;
    };
    // The stroke from `from` to `to`, smoothed and blurred as the look asks, flat-ended but where `roundStart`
    // or `roundEnd` asks.
    Stretch drawnStretch(double from, double to, bool roundStart, bool roundEnd) const;
    // The pixels, counted from the centre, that the stroke from `from` (at `start`) to `to` (at `end`) may touch.
    QRect stretchPixels(QPointF start, QPointF end, double from, double to) const;
    // The layer's arc brought to the first `steps` whole steps.
    void keepSteps(int steps);
    // Half the layer's side in points: the ring with the blur's reach.
    double layerReach() const;

    Look m_look;
    QImage m_layer;
    int m_layerSteps = 0;
    // The rest last drawn, from the kept steps to the progress.
    double m_restFrom = -1, m_restTo = -1;
    Stretch m_rest;
};

} // namespace nokto
