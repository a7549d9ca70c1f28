/*
 * Turns requested black rectangles and corner pieces into the shape of one panel. The caller sets
 * the panel's frame and the requested fields first, then calls render(), which clips both lists to
 * the current frame and passes them to applyPath. Both lists are sorted, so the same requests in
 * another order give the same result, and applyPath can skip the work by comparing it with what
 * was painted last.
 */
#include "overlay/OverlayMaskView.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace nokto {

// Rectangles are taken in order of y, then x, and each one gives up the parts that earlier ones
// already cover, so the result has no overlaps.
std::vector<Rect> maskRects(const std::vector<Rect>& requested, const Rect& bounds) {
    if (!isDrawableRect(bounds))
        return {};
    std::vector<Rect> clipped;
    for (const Rect& r : requested) {
        if (!isDrawableRect(r))
            continue;
        auto i = intersection(r, bounds);
        if (i && isDrawableRect(*i))
            clipped.push_back(*i);
    }
    std::stable_sort(clipped.begin(), clipped.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.y, a.x, a.height, a.width) < std::tie(b.y, b.x, b.height, b.width);
    });

    std::vector<Rect> accepted;
    for (const Rect& r : clipped) {
        std::vector<Rect> pieces{r};
        for (const Rect& a : accepted) {
            std::vector<Rect> next;
            for (const Rect& p : pieces) {
                auto meet = intersection(p, a);
                if (!meet || !isDrawableRect(*meet)) {
                    next.push_back(p);
                    continue;
                }
                const Rect& i = *meet;
                // Cuts the piece into the parts below, above, left and right of the overlap. With
                // {0,0,10,10} accepted, {5,5,10,10} leaves {5,10,10,5} and {10,5,5,5}; the other
                // two cuts have zero height or width.
                const Rect cuts[] = {{p.minX(), p.minY(), p.width, i.minY() - p.minY()},
                                     {p.minX(), i.maxY(), p.width, p.maxY() - i.maxY()},
                                     {p.minX(), i.minY(), i.minX() - p.minX(), i.height},
                                     {i.maxX(), i.minY(), p.maxX() - i.maxX(), i.height}};
                for (const Rect& c : cuts)
                    if (isDrawableRect(c))
                        next.push_back(c);
            }
            pieces = std::move(next);
        }
        accepted.insert(accepted.end(), pieces.begin(), pieces.end());
    }
    return accepted;
}

static std::array<double, 9> sortKey(const OverlayCornerSpandrel& s) {
    return {s.hole.x, s.hole.y, s.hole.width, s.hole.height, s.radius, s.clip.x, s.clip.y, s.clip.width, s.clip.height};
}

// Clipping comes first, so pieces that become equal by it are merged as well.
std::vector<OverlayCornerSpandrel> maskSpandrels(const std::vector<OverlayCornerSpandrel>& requested, const Rect& bounds) {
    std::vector<OverlayCornerSpandrel> kept;
    for (const auto& s : requested)
        if (auto c = s.clipped(bounds))
            kept.push_back(*c);
    std::stable_sort(kept.begin(), kept.end(), [](const OverlayCornerSpandrel& a, const OverlayCornerSpandrel& b) {
        if (a.corner != b.corner)
            return static_cast<int>(a.corner) < static_cast<int>(b.corner);
        return sortKey(a) < sortKey(b);
    });
    std::vector<OverlayCornerSpandrel> unique;
    for (const auto& s : kept)
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(s);
    return unique;
}

OverlayMaskView::OverlayMaskView(Panels& panels, PanelId panel) : m_panels(panels), m_panel(panel) {}

void OverlayMaskView::render() {
    const Rect frame = m_panels.frame(m_panel);
    const Rect bounds{0, 0, frame.width, frame.height};
    applyPath(maskRects(requestedRects, bounds), maskSpandrels(requestedSpandrels, bounds), bounds);
}

// Equal lists with new bounds still set the shape again. Spandrels that give no shape piece are
// stored too, so the next comparison sees the full list.
void OverlayMaskView::applyPath(std::vector<Rect> rects, std::vector<OverlayCornerSpandrel> spandrels, const Rect& bounds) {
    if (rects == m_rects && spandrels == m_spandrels && m_renderedBounds == bounds)
        return;
    PanelShape shape;
    shape.rects = rects;
    for (const auto& s : spandrels)
        if (auto piece = s.shapePiece())
            shape.corners.push_back(*piece);
    m_panels.setShape(m_panel, std::move(shape));
    m_rects = std::move(rects);
    m_spandrels = std::move(spandrels);
    m_renderedBounds = bounds;
    ++m_pathRevision;
}

} // namespace nokto
