#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

#include <cstddef>

class QPainter;

namespace nokto {

// Gaussian blur of images and soft shadows of any path, which Qt's public API lacks. Results are kept by
// what made them (the path's points, colour, radius and pixel scale), so a shadow drawn every frame is
// blurred once.
class BlurCache {
public:
    // The process's shared cache (main thread only, like every view).
    static BlurCache& shared();

    // Draws `path` filled with `colour` and blurred with `radius` (logical points; the blur's sigma is half of
    // it), offset by `offset`, at the painter's current transform with `pixelScale` pixels a point.
    void drawShadow(QPainter& p, const QPainterPath& path, const QColor& colour, double radius, QPointF offset,
                    double pixelScale);

    // The image blurred with `radiusPixels` (sigma of half that), grown by the blur's reach on every side.
    static QImage blurred(const QImage& image, double radiusPixels);

    std::size_t size() const;
    void clear();

private:
    BlurCache() = default;
};

} // namespace nokto
