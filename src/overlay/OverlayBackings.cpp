// Backings below lit windows: black panels at the lit window's own level, ordered directly below it and
// painted over its hole, so whatever is stacked behind the window inside its hole stays hidden. Panels are
// reused by canvas, and re-ordered only when a fresh window stack cannot prove them in place.
#include "overlay/Overlay.h"

#include "common/UncoveredPieces.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace nokto {

namespace {

template <class Coordinates>
bool usable(const BasicRect<Coordinates>& r) {
    return isDrawableRect(r);
}

double firstScreenHeightOf(const Screens& screens) { return firstScreenHeight(screens.screens()); }

// Turns frames that may overlap into pieces that do not: each frame adds just what the earlier
// pieces leave uncovered. Frames spanning x 0 to 100 and 50 to 150 at the same height give 0 to
// 100 and 100 to 150. canvasesWithHeight relies on this, as a spot inside two pieces would be
// painted by two panels.
std::vector<Rect> coveredPieces(const std::vector<Rect>& coveredFrames) {
    std::vector<Rect> pieces;
    for (const Rect& frame : coveredFrames) {
        if (!usable(frame))
            continue;
        for (const Rect& p : uncoveredPieces(pieces, frame))
            pieces.push_back(p);
    }
    return pieces;
}

} // namespace

// Keeps the input order and merges nothing, so overlapping inputs stay overlapping. A rectangle
// that merely touches `rect` drops out because the overlap has no width or height, and a `rect`
// that cannot be drawn gives an empty list.
std::vector<Rect> clippedRects(const std::vector<Rect>& rects, const Rect& rect) {
    std::vector<Rect> out;
    if (!usable(rect))
        return out;
    for (const Rect& r : rects) {
        auto i = intersection(r, rect);
        if (i && i->width > 0 && i->height > 0)
            out.push_back(*i);
    }
    return out;
}

// The window frame of a lit entry: its window-list bounds in screen coordinates.
static Rect windowFrame(const Lit& l, double height) { return toScreen(l.window.bounds, height); }

// Works in two passes. Entries with a window come first, grouped by id and pid, so the result is
// sorted by owner and keeps scene order within one owner. Entries with window id 0 follow, cut
// back to what no lit window's hole covers. A hole that spans two covered pieces comes out as two
// entries.
static std::vector<Lit> backedPartsWithHeight(const std::vector<Lit>& scene, const std::vector<Rect>& coveredFrames,
                                              double height) {
    const std::vector<Rect> pieces = coveredPieces(coveredFrames);
    std::map<std::pair<std::uint32_t, std::int32_t>, std::vector<const Lit*>> owners;
    for (const Lit& l : scene) {
        if (!l.backed || l.window.id == 0 || !usable(l.window.bounds) || !usable(l.hole))
            continue;
        // The hole may reach beyond its window. The panel takes its place in the stack from this
        // window, so just the part inside the window's frame is backed.
        auto part = intersection(l.hole, windowFrame(l, height));
        if (!part || clippedRects(pieces, *part).empty())
            continue;
        owners[{l.window.id, l.window.pid}].push_back(&l);
    }
    std::vector<Lit> result;
    for (const auto& [owner, entries] : owners) {
        for (const Lit* l : entries) {
            auto part = intersection(l->hole, windowFrame(*l, height));
            if (!part)
                continue;
            for (const Rect& r : clippedRects(pieces, *part)) {
                Lit e = *l;
                e.hole = r;
                result.push_back(e);
            }
        }
    }

    // Holes of windows that are not backed count as well, so a system edge does not paint over
    // what any lit window shows.
    std::vector<Rect> windowHoles;
    for (const Lit& l : scene)
        if (l.window.id != 0 && usable(l.hole))
            windowHoles.push_back(l.hole);
    for (const Lit& l : scene) {
        if (!l.backed || l.window.id != 0 || !usable(l.hole))
            continue;
        // An edge hole from x 0 to 100 with a window hole over 0 to 60 at the same height leaves
        // 60 to 100 to paint.
        for (const Rect& piece : uncoveredPieces(windowHoles, l.hole)) {
            for (const Rect& r : clippedRects(pieces, piece)) {
                Lit e;
                e.hole = r;
                // Id 0 means there is no window to order the panel below; updateBackings brings
                // such a panel to the front of its level instead.
                e.window = WindowInfo{0, 0, "system edge", {}, 19};
                e.backed = true;
                e.cornerRadius = 0;
                result.push_back(e);
            }
        }
    }
    return result;
}

static std::vector<OverlayBackingCanvas> canvasesWithHeight(const std::vector<Lit>& scene,
                                                            const std::vector<Rect>& coveredFrames, double height) {
    const std::vector<Lit> parts = backedPartsWithHeight(scene, coveredFrames, height);
    const std::vector<Rect> pieces = coveredPieces(coveredFrames);
    std::vector<OverlayBackingCanvas> canvases;
    for (const Lit& e : parts) {
        // Parts that share a window id must agree on pid, bounds and layer to share a canvas. If
        // they disagree, one panel could not match them all, so each of those parts gets a panel
        // of its own.
        const bool consistent = std::all_of(parts.begin(), parts.end(), [&](const Lit& o) {
            return o.window.id != e.window.id ||
                   (o.window.pid == e.window.pid && o.window.bounds == e.window.bounds && o.window.layer == e.window.layer);
        });
        for (const Rect& P : pieces) {
            auto X = intersection(e.hole, P);
            if (!X || !(X->width > 0) || !(X->height > 0))
                continue;
            // The key of a consistent owner leaves out the window's bounds. When the window moves
            // within the same piece the key stays equal, so the panel is reused and just its ink
            // changes. A conflicting part adds its own rectangle, bounds and layer, so any change
            // to them asks for a new panel.
            OverlayBackingCanvasKey key{e.window.id, e.window.pid, P, std::nullopt, std::nullopt, std::nullopt};
            if (!consistent) {
                key.fragment = *X;
                key.conflictingBounds = e.window.bounds;
                key.conflictingLayer = e.window.layer;
            }
            // Parts with an equal key become more ink on one canvas, which keeps the keys in the
            // result unique; updateBackings finds one panel per key.
            auto it = std::find_if(canvases.begin(), canvases.end(), [&](const OverlayBackingCanvas& c) { return c.key == key; });
            if (it != canvases.end())
                it->ink.push_back(*X);
            else
                canvases.push_back({key, e.window, consistent ? P : *X, {*X}});
        }
    }
    return canvases;
}

std::vector<Lit> backedParts(const std::vector<Lit>& scene, const std::vector<Rect>& coveredFrames, double screenHeight) {
    return backedPartsWithHeight(scene, coveredFrames, screenHeight);
}

std::vector<OverlayBackingCanvas> backingCanvases(const std::vector<Lit>& scene, const std::vector<Rect>& coveredFrames,
                                                  double screenHeight) {
    return canvasesWithHeight(scene, coveredFrames, screenHeight);
}

// Answers true when the snapshot lists the panel directly after its owner, both onscreen, at the
// owner's layer and with the expected pids. Every doubt answers false, which costs one more
// ordering call rather than a misplaced panel.
bool stackShowsBacking(const std::optional<WindowStackSnapshot>& stack, const WindowInfo& owner, std::uint32_t panelNumber,
                       std::int32_t ownPid) {
    if (!stack || panelNumber == 0 || ownPid <= 0 || owner.id == panelNumber)
        return false;
    const auto& entries = stack->entries;
    std::size_t ownerCount = 0, panelCount = 0, ownerIndex = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == owner.id) {
            ++ownerCount;
            ownerIndex = i;
        }
        if (entries[i].id == panelNumber)
            ++panelCount;
    }
    // A number listed twice, or not at all, proves nothing about the order. The owner must also
    // not be the last entry, or reading the one after it would run past the end.
    if (ownerCount != 1 || panelCount != 1 || ownerIndex + 1 >= entries.size())
        return false;
    const WindowStackEntry& o = entries[ownerIndex];
    const WindowStackEntry& next = entries[ownerIndex + 1];
    return o.pid == owner.pid && o.layer == owner.layer && o.isOnscreen && next.id == panelNumber && next.pid == ownPid &&
           next.layer == owner.layer && next.isOnscreen;
}

PanelId Overlay::makeBackingPanel(const OverlayBackingCanvasKey& key) {
    const PanelId id = makeOverlayPanel("Nokto backing");
    m_panels.setIgnoresMouse(id, true);
    m_panels.setAlpha(id, opacity);
    if (!key.fragment) {
        // Transparent, with a mask that paints the owner's parts.
        m_panels.setShape(id, PanelShape{});
    } else {
        // A conflicting owner's part: a small opaque panel of its own.
        m_content[id].hasContentView = false;
    }
    return id;
}

// Matches panels to the wanted canvases by key: drops panels without a canvas, makes the missing
// ones, then sets mask, level, frame and order for each. `stack` serves to skip ordering calls;
// with no snapshot every panel that has an owner is ordered again.
void Overlay::updateBackings(const std::optional<WindowStackSnapshot>& stack) {
    if (!isShown)
        return;
    // A call that arrives during a run leaves a note instead of changing `backings` under the
    // loops below; the outer run repeats itself at its end.
    if (updatingBackings) {
        needsBackingUpdate = true;
        return;
    }
    updatingBackings = true;

    const std::vector<OverlayBackingCanvas> canvases =
        canvasesWithHeight(backingScene, coveredFrames, firstScreenHeightOf(m_screens));
    std::map<std::uint32_t, int> perOwner;
    for (const auto& c : canvases)
        ++perOwner[c.owner.id];

    bool staleWasVisible = false;
    std::vector<PanelId> stale;
    for (PanelId panel : backings) {
        auto it = backingCanvasKeys.find(panel);
        const bool keep = it != backingCanvasKeys.end() &&
                          std::any_of(canvases.begin(), canvases.end(), [&](const OverlayBackingCanvas& c) { return c.key == it->second; });
        if (!keep)
            stale.push_back(panel);
    }
    // The records go along with the panel, so panelFor cannot hand out one that is about to be
    // destroyed.
    for (PanelId panel : stale) {
        if (m_panels.isVisible(panel)) {
            staleWasVisible = true;
            m_panels.orderOut(panel);
        }
        backingAssignments.erase(panel);
        backingCanvasKeys.erase(panel);
        destroyLater(panel);
    }
    std::erase_if(backings, [&](PanelId p) { return std::find(stale.begin(), stale.end(), p) != stale.end(); });

    auto panelFor = [&](const OverlayBackingCanvasKey& key) -> std::optional<PanelId> {
        for (PanelId panel : backings) {
            auto it = backingCanvasKeys.find(panel);
            if (it != backingCanvasKeys.end() && it->second == key)
                return panel;
        }
        return std::nullopt;
    };
    // The snapshot can vouch for positions just while the stack is unchanged. Taking away a
    // visible panel changes it, and a canvas without a panel means a new one will be ordered in.
    bool trusted = !staleWasVisible && std::all_of(canvases.begin(), canvases.end(), [&](const OverlayBackingCanvas& c) {
        return panelFor(c.key).has_value();
    });

    std::vector<PanelId> newList;
    for (const OverlayBackingCanvas& c : canvases) {
        std::optional<PanelId> found = panelFor(c.key);
        PanelId panel;
        if (found) {
            panel = *found;
        } else {
            panel = makeBackingPanel(c.key);
            backingCanvasKeys[panel] = c.key;
            backings.push_back(panel);
        }
        const WindowInfo& owner = c.owner;
        const std::uint32_t n = m_panels.windowNumber(panel);
        const bool visible = m_panels.isVisible(panel);
        const int currentLevel = m_panels.level(panel);
        auto assignment = backingAssignments.find(panel);
        // Compares with what the previous run recorded, including the panel's window number, so a
        // new owner, layer or window number forces a fresh ordering.
        const bool changed = !(visible && currentLevel == owner.layer && assignment != backingAssignments.end() &&
                               assignment->second == OverlayBackingAssignment{owner.id, owner.pid, owner.layer, n});
        bool inPlace = false;
        // An owner that crosses two pieces has two panels, and one place directly below it. At
        // most one of them could pass the check, so both are ordered each time.
        if (owner.id != 0 && trusted && perOwner[owner.id] == 1 && !changed)
            inPlace = stackShowsBacking(stack, owner, n, m_ownPid);
        // A fragment panel is opaque over its whole frame and needs no mask.
        if (!c.key.fragment)
            applyBandMask(panel, c.ink, {}, c.frame);
        const bool mustFront = !visible || currentLevel != owner.layer;
        if (currentLevel != owner.layer)
            m_panels.setLevel(panel, owner.layer);
        if (m_panels.frame(panel) != c.frame)
            m_panels.setFrame(panel, c.frame);
        bool ordered = false;
        if (owner.id != 0) {
            if (!inPlace) {
                m_panels.orderRelative(panel, PanelOrder::below, owner.id);
                ordered = true;
            }
        } else if (mustFront) {
            m_panels.orderFront(panel);
            ordered = true;
        }
        if (stack)
            ++backingOrderStats.sampled;
        if (inPlace)
            ++backingOrderStats.skipped;
        if (ordered) {
            ++backingOrderStats.ordered;
            // This ordering moved a window, so the snapshot no longer describes the stack for the
            // canvases that follow.
            trusted = false;
        }
        backingAssignments[panel] = {owner.id, owner.pid, owner.layer, n};
        newList.push_back(panel);
    }
    backings = newList;
    updatingBackings = false;
    // The flag `updatingBackings` is already cleared, otherwise this call would just leave another
    // note. It passes no snapshot, as the old one predates the changes made above.
    if (needsBackingUpdate) {
        needsBackingUpdate = false;
        if (isShown)
            updateBackings(std::nullopt);
    }
}

} // namespace nokto
