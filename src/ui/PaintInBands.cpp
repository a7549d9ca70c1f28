/*
 * Walks down the region's bounding box in strips and calls `draw` once for each strip the region
 * touches.
 */
#include "ui/PaintInBands.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace nokto {

void paintInBands(QPainter& p, const QRegion& region, double devicePixelRatio,
                  const std::function<void(const QRegion& band)>& draw) {
    // Ratio 1.5 gives 42 rows, 63 device rows; the floor of 1 keeps the loop moving.
    const int rows = std::max(1, int(64 / std::max(devicePixelRatio, 1.0)));
    const QRect bounds = region.boundingRect();
    for (int y = bounds.top(); y <= bounds.bottom(); y += rows) {
        const QRegion band = region & QRect(bounds.left(), y, bounds.width(), rows);
        if (band.isEmpty())
            continue;
        p.save();
        p.setClipRegion(band);
        draw(band);
        p.restore();
    }
}

} // namespace nokto
