/*
 * Works out the black corner pieces that fill the gap between a rounded outline and its square
 * hole, and the largest lit part of a rectangle. cornerSpandrels builds the pieces for one screen:
 * it takes each corner square of a rounded part, limits it to the hole and the screen, and removes
 * what other lit parts show. The resulting values can then be moved, clipped further and turned
 * into panel shape parts. They all measure the corner through usableRadius, so an oversized radius
 * is cut down the same way everywhere.
 */
#include "overlay/OverlayCornerSpandrel.h"

#include "common/UncoveredPieces.h"

#include <algorithm>
#include <cmath>

namespace nokto {

// Half the shorter side is the limit, so opposite corners cannot overlap: a hole of 40 by 20 with
// radius 30 gives 10. A hole that cannot be drawn, or a radius that is not finite and positive,
// gives 0.
double OverlayCornerSpandrel::usableRadius() const {
    if (!isDrawableRect(hole) || !std::isfinite(radius) || radius <= 0)
        return 0;
    return std::min(radius, std::min(hole.width, hole.height) / 2);
}

// The y axis points up here, so the top corners start at maxY minus the side.
static Rect squareAt(const Rect& b, OverlayCornerSpandrel::Corner corner, double r) {
    using C = OverlayCornerSpandrel::Corner;
    switch (corner) {
    case C::bottomLeft: return {b.minX(), b.minY(), r, r};
    case C::bottomRight: return {b.maxX() - r, b.minY(), r, r};
    case C::topRight: return {b.maxX() - r, b.maxY() - r, r, r};
    case C::topLeft: return {b.minX(), b.maxY() - r, r, r};
    }
    return {};
}

std::optional<Rect> OverlayCornerSpandrel::cornerSquare() const {
    const double r = usableRadius();
    if (!(r > 0))
        return std::nullopt;
    return squareAt(hole, corner, r);
}

std::optional<OverlayCornerSpandrel> OverlayCornerSpandrel::clipped(const Rect& r) const {
    if (!isDrawableRect(r) || !isDrawableRect(clip))
        return std::nullopt;
    const auto square = cornerSquare();
    if (!square)
        return std::nullopt;
    const auto first = intersection(clip, *square);
    if (!first)
        return std::nullopt;
    const auto c = intersection(*first, r);
    if (!c || !isDrawableRect(*c))
        return std::nullopt;
    // Stores the fitted radius and a clip already inside the corner square, so clipping again can
    // just shrink the piece.
    return OverlayCornerSpandrel{hole, usableRadius(), corner, *c};
}

// Hole and clip must move together, or the clip would no longer meet the corner square.
OverlayCornerSpandrel OverlayCornerSpandrel::offsetBy(double dx, double dy) const {
    return {hole.offsetBy(dx, dy), radius, corner, clip.offsetBy(dx, dy)};
}

std::optional<CornerPiece> OverlayCornerSpandrel::shapePiece() const {
    const double r = usableRadius();
    const auto square = cornerSquare();
    if (!(r > 0) || !square)
        return std::nullopt;
    const auto e = intersection(clip, *square);
    if (!e)
        return std::nullopt;
    nokto::Corner panelCorner = nokto::Corner::bottomLeft;
    switch (corner) {
    case Corner::bottomLeft: panelCorner = nokto::Corner::bottomLeft; break;
    case Corner::bottomRight: panelCorner = nokto::Corner::bottomRight; break;
    case Corner::topRight: panelCorner = nokto::Corner::topRight; break;
    case Corner::topLeft: panelCorner = nokto::Corner::topLeft; break;
    }
    CornerPiece piece{hole, panelCorner, r, std::nullopt};
    // The tolerance absorbs rounding from moved coordinates; a full square then goes out without a
    // clip.
    const bool whole = std::fabs(e->x - square->x) < 0.001 && std::fabs(e->y - square->y) < 0.001 &&
                       std::fabs(e->width - square->width) < 0.001 && std::fabs(e->height - square->height) < 0.001;
    if (!whole)
        piece.clip = *e;
    return piece;
}

static std::optional<Rect> drawableIntersection(const Rect& a, const Rect& b) {
    auto i = intersection(a, b);
    if (i && isDrawableRect(*i))
        return i;
    return std::nullopt;
}

std::vector<OverlayCornerSpandrel> cornerSpandrels(const std::vector<Lit>& lit, const Rect& frame) {
    std::vector<OverlayCornerSpandrel> result;
    if (!isDrawableRect(frame))
        return result;
    for (const Lit& a : lit) {
        const double w = a.cornerRadius;
        if (!(w > 0))
            continue;
        // When the hole is just a part of the rounded shape, the corners belong to the full shape
        // in `cornerBounds`.
        const Rect b = a.cornerBounds.value_or(a.hole);
        if (!isDrawableRect(b))
            continue;
        const double r = std::min(std::min(b.width, b.height) * 0.5, w);
        if (!(r > 0.5))
            continue;

        // What the other lit parts show: whole square holes, and rounded shapes away from their corners.
        std::vector<Rect> others;
        for (const Lit& o : lit) {
            if (!(o.cornerRadius > 0)) {
                others.push_back(o.hole);
                continue;
            }
            const Rect bo = o.cornerBounds.value_or(o.hole);
            // Parts of the same rounded shape are left out, as a radius smaller by 0.005 would
            // make its bands cut a sliver off this corner.
            if (bo == b && std::fabs(o.cornerRadius - w) <= 0.01)
                continue;
            const double ro = std::min(std::min(bo.width, bo.height) * 0.5, o.cornerRadius);
            // A shape of 100 by 60 with radius 10 gives a centre of 80 by 40, a band of 100 by 40
            // and a band of 80 by 60. Together they cover everything but the four corner squares.
            const Rect bands[] = {bo.insetBy(ro, ro),
                                  {bo.minX(), bo.minY() + ro, bo.width, std::max(bo.height - 2 * ro, 0.0)},
                                  {bo.minX() + ro, bo.minY(), std::max(bo.width - 2 * ro, 0.0), bo.height}};
            for (const Rect& band : bands)
                if (auto i = drawableIntersection(band, o.hole))
                    others.push_back(*i);
        }

        for (auto corner : OverlayCornerSpandrel::allCorners) {
            if (!std::isfinite(r))
                continue;
            auto inHole = drawableIntersection(squareAt(b, corner, r), a.hole);
            if (!inHole)
                continue;
            auto onScreen = drawableIntersection(*inHole, frame);
            if (!onScreen)
                continue;
            for (const Rect& piece : uncoveredPieces(others, *onScreen)) {
                OverlayCornerSpandrel s{b, r, corner, piece};
                // Several lit parts can yield the same corner piece; it is kept once.
                if (std::find(result.begin(), result.end(), s) == result.end())
                    result.push_back(s);
            }
        }
    }
    return result;
}

Rect largestOverlap(const std::vector<Lit>& lit, const Rect& rect) {
    std::optional<Rect> best;
    for (const Lit& l : lit) {
        auto i = intersection(l.hole, rect);
        if (!i || !(i->width > 1) || !(i->height > 1))
            continue;
        if (!best || i->area() > best->area())
            best = i;
    }
    if (!best)
        return {};
    // Flips y to count down from the top: in a rectangle 100 high starting at 0, an overlap from y
    // 60 to 90 gets y 10.
    return {best->minX() - rect.minX(), rect.maxY() - best->maxY(), best->width, best->height};
}

} // namespace nokto
