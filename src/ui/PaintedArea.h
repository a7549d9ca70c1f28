#pragma once

#include <QRectF>
#include <QRegion>

#include <optional>

namespace nokto {

// The part of a view one paint draws, for a paint to leave out what lies wholly outside it. Made without a
// region, it is the whole view.
class PaintedArea {
public:
    PaintedArea() = default;
    // `pixels` in the view's pixels, `scale` of them a logical point.
    PaintedArea(QRegion pixels, double scale) : m_pixels(std::move(pixels)), m_scale(scale) {}

    // Whether the paint reaches into `box` (logical points).
    bool reaches(const QRectF& box) const {
        if (!m_pixels)
            return true;
        return m_pixels->intersects(QRectF(box.topLeft() * m_scale, box.size() * m_scale).toAlignedRect());
    }

private:
    std::optional<QRegion> m_pixels;
    double m_scale = 1;
};

} // namespace nokto
