/*
 * Builds the lit holes of windows and cuts away what the windows in front of them cover. makeLit
 * and wholeLit convert a window's bounds to screen coordinates and wrap a hole; frontCuts collects
 * the covering frames per window number, and splitByCuts hands each part with its window's list to
 * splitLit. Holes and cuts are compared in screen coordinates, so the same firstScreenHeight has
 * to be used in all steps. No state is kept between calls.
 */
#include "lighting/SplitLit.h"

#include "scene/ScreenCoverage.h"
#include "common/UncoveredPieces.h"

#include <algorithm>
#include <cmath>

namespace nokto {

double litCornerRadius(const Rect& hole, const Rect& frame, int index, HoleKind kind) {
    // An edge within 3 pt counts as reached: a hole from x 102 to 898 in a frame from 100 to 900
    // spans the width and stays square.
    const bool spansWidth = std::fabs(hole.minX() - frame.minX()) <= 3 && std::fabs(frame.maxX() - hole.maxX()) <= 3;
    const bool spansHeight = std::fabs(hole.minY() - frame.minY()) <= 3 && std::fabs(frame.maxY() - hole.maxY()) <= 3;
    if (index != 0 || kind == HoleKind::videoPage || hole == frame || spansWidth || spansHeight ||
        !(hole.width > 0) || !(hole.height > 0))
        return 0;
    // A 200 x 40 hole gets 10, a quarter of 40; a 300 x 100 hole would get 25 and is held to 16.
    return std::min(0.25 * std::min(hole.width, hole.height), 16.0);
}

Lit makeLit(const Rect& hole, const WindowInfo& window, Backing backing, int index, HoleKind kind,
            double firstScreenHeight) {
    const Rect frame = toScreen(window.bounds, firstScreenHeight);
    return Lit{hole, window, backing == Backing::backed, litCornerRadius(hole, frame, index, kind), std::nullopt};
}

Lit wholeLit(const WindowInfo& window, Backing backing, double firstScreenHeight) {
    return Lit{toScreen(window.bounds, firstScreenHeight), window, backing == Backing::backed, 0, std::nullopt};
}

std::vector<Lit> splitLit(const Lit& lit, const std::vector<Rect>& cuts, double firstScreenHeight) {
    Rect hole = lit.hole;
    // A hole with window number 0 is not clipped to any bounds.
    if (lit.window.id != 0) {
        const auto clipped = intersection(hole, toScreen(lit.window.bounds, firstScreenHeight));
        if (!clipped)
            return {};
        hole = *clipped;
    }
    if (hole.isEmpty() || !hole.isFinite())
        return {};
    std::optional<Rect> bounds;
    // Bounds already carried win over the current hole, so a piece that is split again still
    // rounds at the corners of the first hole.
    if (lit.cornerRadius > 0)
        bounds = lit.cornerBounds ? *lit.cornerBounds : hole;
    std::vector<Lit> out;
    for (const Rect& piece : uncoveredPieces(cuts, hole))
        out.push_back(Lit{piece, lit.window, lit.backed, lit.cornerRadius, bounds});
    return out;
}

CutMap frontCuts(const std::vector<Lit>& lits, const std::vector<WindowInfo>& windows, double firstScreenHeight) {
    CutMap cuts;
    for (const Lit& lit : lits) {
        const std::uint32_t n = lit.window.id;
        if (n == 0)
            continue;
        const auto at = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == n; });
        if (at == windows.end())
            continue;
        // Stopping at the lit window itself leaves out those behind it, which cannot hide it.
        for (auto f = windows.begin(); f != at; ++f) {
            // Small windows of the lit app (its toolbars, its pop-overs) belong to what the user looks at.
            if (f->pid == lit.window.pid && f->bounds.height < 90)
                continue;
            // With all it draws: an edge it draws around its decorations hides the lit window as well.
            const Rect frame = toScreen(f->coverRect(), firstScreenHeight);
            if (!frame.intersects(lit.hole))
                continue;
            auto& list = cuts[n];
            // Several holes of one window can meet the same front frame; it is listed once.
            if (std::find(list.begin(), list.end(), frame) == list.end())
                list.push_back(frame);
        }
    }
    return cuts;
}

std::vector<LitPart> splitByCuts(const std::vector<LitPart>& parts, const CutMap& cuts, double firstScreenHeight) {
    // A named empty list lets the choice below bind to a reference, without copying the vector of
    // cuts.
    static const std::vector<Rect> none;
    std::vector<LitPart> out;
    out.reserve(parts.size());
    for (const LitPart& part : parts) {
        const auto it = cuts.find(part.lit.window.id);
        // Parts without cuts pass through splitLit too, because it also clips the hole to its
        // window and drops empty ones.
        for (Lit& piece : splitLit(part.lit, it == cuts.end() ? none : it->second, firstScreenHeight))
            out.push_back(LitPart{part.by, std::move(piece)});
    }
    return out;
}

} // namespace nokto
