/*
 * Works out which parts of a window stay visible behind the windows listed before it, and
 * separately cuts one rectangle out of another.
 */
#include "lighting/VisiblePieces.h"

#include "common/UncoveredPieces.h"

namespace nokto {

bool isFiniteRect(const Rect& r) { return r.isFinite() && r.width > 0 && r.height > 0; }

std::vector<WindowRect> visiblePieces(const WindowInfo& window, const std::vector<WindowInfo>& windows) {
    std::vector<WindowRect> front;
    for (const WindowInfo& w : windows) {
        // All it draws, a client-drawn edge included, less what the windows in front show of themselves.
        if (w.id == window.id && w.pid == window.pid)
            return uncoveredPieces(front, w.coverRect());
        front.push_back(w.bounds);
    }
    return {};
}

std::vector<Rect> cutOut(const Rect& p, const Rect& e) {
    const auto o = intersection(p, e);
    if (!o || !isFiniteRect(*o))
        return {p};
    // The first two strips take the full width and the side strips only the overlap's height, so
    // none overlap. Cutting 60 x 60 at 20,20 from 100 x 100 at 0,0 leaves two of 100 x 20 and two
    // of 20 x 60.
    const Rect strips[] = {{p.minX(), p.minY(), p.width, o->minY() - p.minY()},
                           {p.minX(), o->maxY(), p.width, p.maxY() - o->maxY()},
                           {p.minX(), o->minY(), o->minX() - p.minX(), o->height},
                           {o->maxX(), o->minY(), p.maxX() - o->maxX(), o->height}};
    std::vector<Rect> out;
    // A strip is empty where the cut reaches that edge; a cut covering everything leaves no piece.
    for (const Rect& s : strips)
        if (isFiniteRect(s))
            out.push_back(s);
    return out;
}

} // namespace nokto
