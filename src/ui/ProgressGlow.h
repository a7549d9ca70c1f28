#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

namespace nokto {

// The glow of a progress ring: the blur of its round-ended stroke along the circle, clockwise from the top to the
// progress. Blurring is linear, and stretches of the ring that do not overlap add up to the whole ring: the glow
// of the whole steps passed is kept in a layer each new step is added to, and a move of the progress blurs only
// the short rest from the last whole step to the end. One glow belongs to one ring.
class ProgressGlow {
public:
    // What the glow looks like: the circle's radius and the stroke's width (points), its colour, the blur
    // (points) and the pixels a point.
    struct Look {
        double radius = 0;
        double width = 0;
        QColor colour;
        double blur = 0;
        double pixelScale = 1;
        bool operator==(const Look&) const = default;
    };

    // Draws the glow about `centre` up to `progress` (0 ... 1).
    void paint(QPainter& p, QPointF centre, const Look& look, double progress);

private:
    // A stretch's glow: its image, and where that lies from the ring's centre, in points.
    struct Stretch {
        QImage image;
        QPointF origin;
    };
    // The blur of the stroke from `from` to `to`, flat-ended but where `roundStart` or `roundEnd` asks.
    Stretch blurredStretch(double from, double to, bool roundStart, bool roundEnd) const;
    // The layer's glow brought to the first `steps` whole steps.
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
