// Rectangle subtraction for the revealed pieces of vanished windows.
#include "modes/RectPieces.h"

namespace nokto {

namespace {

bool usable(const Rect& r) { return r.isFinite() && r.width > 0 && r.height > 0; }

} // namespace

std::vector<Rect> rectPieces(const Rect& rect, const std::vector<Rect>& cutters) {
    if (!usable(rect))
        return {};
    // After each cutter the pieces are free of overlap and together make up the rectangle less the
    // cutters handled so far.
    std::vector<Rect> pieces{rect};
    for (const Rect& cutter : cutters) {
        if (!usable(cutter))
            continue;
        std::vector<Rect> next;
        for (const Rect& p : pieces) {
            const auto overlap = intersection(p, cutter);
            // Rectangles that only touch have no usable overlap, so the piece is kept whole.
            if (!overlap || !usable(*overlap)) {
                next.push_back(p);
                continue;
            }
            const Rect& o = *overlap;
            // A 10 by 10 piece with a 4 by 4 overlap at (3, 3) gives two 10 by 3 bands and two 3
            // by 4 sides: 84 of 100. An overlap at an edge leaves a part without size, which is
            // dropped.
            for (const Rect& part : {Rect{p.minX(), p.minY(), p.width, o.minY() - p.minY()},
                                     Rect{p.minX(), o.maxY(), p.width, p.maxY() - o.maxY()},
                                     Rect{p.minX(), o.minY(), o.minX() - p.minX(), o.height},
                                     Rect{o.maxX(), o.minY(), p.maxX() - o.maxX(), o.height}})
                if (part.width > 0 && part.height > 0)
                    next.push_back(part);
        }
        pieces = std::move(next);
    }
    return pieces;
}

} // namespace nokto
