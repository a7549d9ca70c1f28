/*
 * Subtracts a set of rectangles from one rectangle by sweeping over horizontal slabs. The inputs
 * are first clipped to the target, their edges then fix the slabs, and a walk from left to right
 * through each slab emits the gaps. Neighbouring slabs are not merged, so one gap may come out as
 * several stacked pieces.
 */
#include "common/UncoveredPieces.h"

#include <algorithm>

namespace nokto {

template <class Coordinates>
std::vector<BasicRect<Coordinates>> uncoveredPieces(const std::vector<BasicRect<Coordinates>>& rects,
                                                    const BasicRect<Coordinates>& rect) {
    using Rect = BasicRect<Coordinates>;
    if (rect.isEmpty() || !rect.isFinite())
        return {};
    std::vector<Rect> cuts;
    for (const Rect& r : rects) {
        if (!r.isFinite())
            continue;
        if (auto i = intersection(r, rect))
            cuts.push_back(*i);
    }
    if (cuts.empty())
        return {rect};

    std::vector<double> edges{rect.minY(), rect.maxY()};
    for (const Rect& c : cuts) {
        edges.push_back(c.minY());
        edges.push_back(c.maxY());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<Rect> pieces;
    std::vector<const Rect*> inSlab;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const double y0 = edges[k];
        const double y1 = edges[k + 1];
        inSlab.clear();
        // Every cut's edges are slab edges, so a cut that overlaps a slab spans its full height;
        // the strict tests leave out cuts that merely touch it.
        for (const Rect& c : cuts)
            if (c.minY() < y1 && c.maxY() > y0)
                inSlab.push_back(&c);
        std::stable_sort(inSlab.begin(), inSlab.end(), [](const Rect* a, const Rect* b) { return a->minX() < b->minX(); });
        double x = rect.minX();
        for (const Rect* c : inSlab) {
            if (c->minX() > x)
                pieces.push_back({x, y0, c->minX() - x, y1 - y0});
            // The maximum matters when one cut lies inside another: after 0 to 10, a cut from 2 to
            // 5 must leave x at 10.
            x = std::max(x, c->maxX());
        }
        if (x < rect.maxX())
            pieces.push_back({x, y0, rect.maxX() - x, y1 - y0});
    }
    return pieces;
}

// The template body is visible only here, so each convention that callers use needs its own
// instantiation.
template std::vector<Rect> uncoveredPieces(const std::vector<Rect>&, const Rect&);
template std::vector<WindowRect> uncoveredPieces(const std::vector<WindowRect>&, const WindowRect&);

} // namespace nokto
