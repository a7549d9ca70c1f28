#pragma once

#include <functional>

class QPainter;
class QRegion;

namespace nokto {

// Runs `draw` for each band of at most 64 device rows of `region`, clipped to it. Qt's raster engine hands any
// fill or image copy taller than about a hundred rows to its thread pool and waits for it: for a sky drawn
// every frame, that hand-over costs more than the drawing. On its own so the sky and its star field both draw
// through it without including each other.
void paintInBands(QPainter& p, const QRegion& region, double devicePixelRatio,
                  const std::function<void(const QRegion& band)>& draw);

} // namespace nokto
