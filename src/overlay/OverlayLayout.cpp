// Layout of the black: one main band per covered display (and a menu-strip band while the display's black
// is lowered), their masks, and mask updates held back while a click pressed on the black waits for its
// mouse-up, so the release still lands on the black.
#include "overlay/Overlay.h"

#include "common/UncoveredPieces.h"

#include <algorithm>

namespace nokto {

namespace {

std::vector<Rect> holesOf(const std::vector<Lit>& lit) {
    std::vector<Rect> holes;
    holes.reserve(lit.size());
    for (const Lit& l : lit)
        holes.push_back(l.hole);
    return holes;
}

} // namespace

// Moves rectangles from desktop coordinates into those of a panel that fills `frame`, which is
// what the masks and the effect views take. With a frame that starts at x 1920, a rectangle at x
// 2000 lands at x 80.
std::vector<Rect> Overlay::localRects(const std::vector<Rect>& rects, const Rect& frame) {
    std::vector<Rect> out;
    out.reserve(rects.size());
    for (const Rect& r : rects)
        out.push_back(r.offsetBy(-frame.minX(), -frame.minY()));
    return out;
}

std::vector<OverlayCornerSpandrel> Overlay::localSpandrels(const std::vector<OverlayCornerSpandrel>& spandrels,
                                                           const Rect& frame) {
    std::vector<OverlayCornerSpandrel> out;
    out.reserve(spandrels.size());
    for (const auto& s : spandrels)
        out.push_back(s.offsetBy(-frame.minX(), -frame.minY()));
    return out;
}

// Lays the black out again: first it drops what belonged to the old screens, then it places
// transitions and backings, then the bands display by display, and last the input windows, whose
// levels depend on the lowered ones. `givenLevels` replaces the stored lowered levels for this one
// call and is not saved.
void Overlay::update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                     const std::optional<WindowStackSnapshot>& givenStack,
                     const std::optional<std::map<std::uint32_t, OverlayLoweredLevel>>& givenLevels) {
    const auto levels = givenLevels ? *givenLevels : loweredLevels;
    std::vector<Rect> frames;
    frames.reserve(screens.size());
    for (const ScreenInfo& s : screens)
        frames.push_back(s.frame);
    // The lists are compared in order, so the same displays listed in another order count as a
    // change too.
    const bool screensChanged = frames != coveredFrames;

    if (screensChanged) {
        flushMaskPresses();
        backingAssignments.clear();
        finishTransitions();
        // This has to be read before clearFX and the reset of darkFX, because it tells a running
        // effect by the current token still being held in darkFX or screenInputToken.
        const bool effectInProgress = (darkFX && *darkFX == effectToken) || (screenInputToken && *screenInputToken == effectToken);
        clearFX(false);
        darkFX.reset();
        // The loops walk copies of the containers, so applyDissolve may change the members without
        // breaking the iteration.
        for (const auto& [display, list] : std::map(bands))
            for (PanelId panel : list)
                applyDissolve(panel);
        for (PanelId panel : std::vector(backings))
            applyDissolve(panel);
        // The change of screens cut the effect short, so the black is marked as settled here.
        if (effectInProgress)
            screenBlackSettled = true;
    }
    coveredFrames = frames;

    std::optional<WindowStackSnapshot> stack = givenStack;
    bool inputsEmpty = screenInput->windows.empty();
    for (const auto& input : transitionInputs)
        inputsEmpty = inputsEmpty && input->windows.empty();
    // The caller's window snapshot is passed on only while the screens are unchanged and the
    // overlay has no transitions, covers, effect panels or input windows of its own. Otherwise
    // updateBackings gets none.
    if (screensChanged || !transitions.empty() || !covers.empty() || !fx.empty() || !inputsEmpty)
        stack.reset();

    updateTransitionGeometry(lit);
    backingScene = lit;
    updateBackings(stack);

    std::set<std::uint32_t> seen;
    for (const ScreenInfo& screen : screens) {
        seen.insert(displayKey(screen));
        layoutDisplay(screen, lit, levels);
    }
    // A display that is gone loses its stored rectangles and its panels leave the screen, but they
    // stay in `bands`, so layoutDisplay takes them up again if the same key returns.
    for (auto& [display, list] : bands) {
        if (seen.count(display))
            continue;
        for (PanelId panel : list)
            if (m_panels.isVisible(panel))
                m_panels.orderOut(panel);
        bandRects.erase(display);
    }

    syncScreenInput();

    for (PanelId window : screenInput->windows) {
        int level = 100;
        const Rect wf = m_panels.frame(window);
        if (!darkRunning()) {
            for (const ScreenInfo& screen : screens) {
                auto it = levels.find(displayKey(screen));
                if (it == levels.end())
                    continue;
                // An input window is lowered along with the main band when its top edge lies below
                // the menu strip, give or take 2 units. On a screen whose top is 1080 with a menu
                // height of 24 the limit is 1058, so a window that reaches 1080 stays at 100. If
                // several lowered displays match, the lowest level wins.
                if (screen.frame.intersects(wf) && wf.maxY() <= screen.frame.maxY() - it->second.menuHeight + 2.0)
                    level = std::min(level, it->second.level);
            }
        }
        if (m_panels.level(window) != level) {
            m_panels.setLevel(window, level);
            if (m_panels.isVisible(window))
                m_panels.orderFront(window);
        }
    }
    prepareWakePanels();

    if (onVisibilityChanged)
        onVisibilityChanged();
}

// Splits one display into a main band and, while its black is lowered, a strip along its top edge
// that stays at level 100. For a 1920 by 1080 display at the origin with a menu height of 24, the
// main band covers y 0 to 1056 and the strip y 1056 to 1080. Both panels get the whole display as
// their frame; only their masks differ.
void Overlay::layoutDisplay(const ScreenInfo& screen, const std::vector<Lit>& lit,
                            const std::map<std::uint32_t, OverlayLoweredLevel>& levels) {
    const Rect F = screen.frame;
    const std::uint32_t d = displayKey(screen);
    auto lowered = levels.find(d);
    const bool isLowered = !darkRunning() && lowered != levels.end();
    const std::vector<Rect> holes = holesOf(lit);

    std::vector<Rect> mainRects;
    std::vector<Rect> stripRects;
    int level = 100;
    if (!isLowered) {
        mainRects = uncoveredPieces(holes, F);
    } else {
        const auto suppressedIt = suppressedEdgeHoles.find(d);
        std::vector<Rect> kept;
        for (const Lit& l : lit) {
            // A suppressed edge hole belongs to no window (id 0) and must equal a listed rectangle
            // exactly. It is closed in the lowered main band only; the strip below is still cut
            // with all the holes.
            const bool suppressed = l.window.id == 0 && suppressedIt != suppressedEdgeHoles.end() &&
                                    std::find(suppressedIt->second.begin(), suppressedIt->second.end(), l.hole) !=
                                        suppressedIt->second.end();
            if (!suppressed)
                kept.push_back(l.hole);
        }
        const double m = lowered->second.menuHeight;
        // A menu height of zero, or one that fills the display, gives no strip, and the whole
        // display then goes to the lowered level.
        if (m > 0 && m < F.height) {
            mainRects = uncoveredPieces(kept, {F.minX(), F.minY(), F.width, F.height - m});
            stripRects = uncoveredPieces(holes, {F.minX(), F.maxY() - m, F.width, m});
        } else {
            mainRects = uncoveredPieces(kept, F);
        }
        level = lowered->second.level;
    }
    const auto spandrels = cornerSpandrels(lit, F);

    std::optional<PanelId> strip;
    auto& list = bands[d];
    if (list.size() >= 2)
        strip = list[1];
    for (std::size_t i = 2; i < list.size(); ++i)
        retireBand(list[i]);
    if (list.size() > 2)
        list.resize(2);
    // The strip panel leaves the list before addBand runs, because addBand orders out every panel
    // after the first and forgets its waiting press. updateBand puts it back as the second entry.
    if (strip && !stripRects.empty())
        list.resize(1);

    const bool ordered = addBand(d, mainRects, spandrels, level, F);
    updateBand(strip, d, stripRects, 100, F);

    std::vector<Rect> all = mainRects;
    all.insert(all.end(), stripRects.begin(), stripRects.end());
    // addBand stored the main rectangles alone, so the full set with the strip replaces them here.
    bandRects[d] = all;

    if (darkRunning()) {
        // While the dark effect runs, its own panels paint the black. The bands wait at alpha 0
        // until opacityFadeFinished raises them.
        for (PanelId panel : bands[d])
            if (m_panels.isVisible(panel) && m_panels.alpha(panel) != 0)
                m_panels.setAlpha(panel, 0);
        const bool sameClips = darkClips.count(d) && darkClips[d] == all && darkSpandrels.count(d) && darkSpandrels[d] == spandrels;
        for (PanelId panel : fx) {
            if (m_panels.frame(panel) != F)
                continue;
            if (!sameClips) {
                if (OverlayEffectView* view = effectView(panel))
                    view->updateKeepRects(localRects(all, F), localSpandrels(spandrels, F),
                                          largestOverlap(lit, F));
            }
            // A main band that was just brought to the front would lie above the effect panel, so
            // the effect panel goes to the front again.
            if (ordered || !m_panels.isVisible(panel))
                m_panels.orderFront(panel);
        }
        darkClips[d] = all;
        darkSpandrels[d] = spandrels;
    }
}

// Updates the main band of a display, making its panel on first use, and leaves it as the only
// entry in the list. The result tells whether the panel was ordered to the front, which
// layoutDisplay needs to restack the effect panels.
bool Overlay::addBand(std::uint32_t d, const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                      int level, const Rect& frame) {
    bandRects[d] = rects;
    auto& list = bands[d];
    if (list.empty()) {
        const PanelId panel = makeBandPanel();
        m_panels.setShape(panel, PanelShape{});
        m_panels.setAlpha(panel, opacity);
        list.push_back(panel);
    }
    const PanelId main = list.front();
    applyBandMask(main, rects, spandrels, frame);

    bool orderedFront = false;
    const OverlayMaskView* mask = maskView(main);
    // The painted mask decides, not `rects`: while a click waits, the mask may still hold the
    // pressed rectangle although the layout asks for nothing, and ordering the panel out would
    // lose the release.
    if (mask && (!mask->rects().empty() || !mask->spandrels().empty())) {
        const bool mustFront = !m_panels.isVisible(main) || m_panels.level(main) != level;
        if (m_panels.level(main) != level)
            m_panels.setLevel(main, level);
        if (m_panels.frame(main) != frame)
            m_panels.setFrame(main, frame);
        if (mustFront) {
            m_panels.orderFront(main);
            orderedFront = true;
        }
    } else if (m_panels.isVisible(main)) {
        m_panels.orderOut(main);
    }

    auto& current = bands[d];
    for (std::size_t i = 1; i < current.size(); ++i) {
        const PanelId other = current[i];
        if (m_panels.isVisible(other))
            m_panels.orderOut(other);
        maskPresses.erase(other);
        maskPressCallbacks.erase(other);
    }
    current = {main};
    return orderedFront;
}

// Updates the strip as the entry after the main band, so it has to run after addBand. Empty
// `rects` retire the strip and cut the list back to the main band.
void Overlay::updateBand(std::optional<PanelId> panel, std::uint32_t d, const std::vector<Rect>& rects, int level,
                         const Rect& frame) {
    auto& list = bands[d];
    if (rects.empty()) {
        if (panel)
            retireBand(*panel);
        if (!list.empty()) {
            for (std::size_t i = 1; i < list.size(); ++i)
                retireBand(list[i]);
            list.resize(1);
        }
        return;
    }
    std::optional<PanelId> usable = panel;
    // fadeOutBlack marks the bands it fades as spent and makes them ignore the mouse. A spent
    // strip is replaced by a new panel instead of being shown again.
    if (usable && spentCanvases.count(*usable)) {
        retireBand(*usable);
        usable.reset();
    }
    if (!usable) {
        usable = makeBandPanel();
        m_panels.setShape(*usable, PanelShape{});
    }
    const PanelId strip = *usable;
    const double alpha = darkRunning() ? 0 : opacity;
    if (m_panels.alpha(strip) != alpha)
        m_panels.setAlpha(strip, alpha);
    applyBandMask(strip, rects, {}, frame);
    const bool mustFront = !m_panels.isVisible(strip) || m_panels.level(strip) != level;
    if (m_panels.level(strip) != level)
        m_panels.setLevel(strip, level);
    if (m_panels.frame(strip) != frame)
        m_panels.setFrame(strip, frame);
    if (mustFront)
        m_panels.orderFront(strip);

    auto& current = bands[d];
    if (!current.empty() && current.front() != strip) {
        for (std::size_t i = 1; i < current.size(); ++i)
            if (current[i] != strip)
                retireBand(current[i]);
        current = {current.front(), strip};
    } else {
        current = {strip};
    }
}

// Takes a panel off the screen and forgets its press state. It does not touch `bands`, so the
// caller has to remove the panel from the list itself.
void Overlay::retireBand(PanelId panel) {
    if (m_panels.isVisible(panel))
        m_panels.orderOut(panel);
    spentCanvases.erase(panel);
    maskPresses.erase(panel);
    maskPressCallbacks.erase(panel);
}

// Gives a band its new black, or holds part of the old black while a click waits. The frame is set
// first because render() clips to the panel's current frame. A panel without a content view gets
// the frame and nothing else.
void Overlay::applyBandMask(PanelId panel, const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>& spandrels,
                            const Rect& frame) {
    if (m_panels.frame(panel) != frame)
        m_panels.setFrame(panel, frame);
    auto it = m_content.find(panel);
    if (it == m_content.end() || !it->second.hasContentView)
        return;
    PanelContent& content = it->second;
    if (!content.mask) {
        content.mask = std::make_unique<OverlayMaskView>(m_panels, panel);
        // The panel is transparent from now on; the mask paints the black.
        m_panels.setShape(panel, PanelShape{});
    }
    OverlayMaskView& mask = *content.mask;
    const std::vector<Rect> local = localRects(rects, frame);
    const std::vector<OverlayCornerSpandrel> localSpandrels = Overlay::localSpandrels(spandrels, frame);
    mask.pendingSpandrels = localSpandrels;

    BlackView* view = content.black.get();
    // A leftover entry in maskPresses counts as held too, even when the click itself no longer
    // waits.
    const bool held = view && (view->pendingSingleClick || maskPresses.count(panel));
    if (!held) {
        mask.requestedSpandrels = mask.pendingSpandrels.value_or(std::vector<OverlayCornerSpandrel>{});
        mask.pendingSpandrels.reset();
        mask.requestedRects = local;
        mask.render();
    } else {
        OverlayMaskPress press = maskPresses.count(panel) ? maskPresses[panel] : OverlayMaskPress{};
        std::vector<Rect> paint = local;
        std::optional<Rect> anchor;
        if (view->pendingSingleClick) {
            anchor = press.anchor;
            // The anchor is the painted rectangle under the press. It is looked up once, before
            // the first held render changes the mask, and then carried along in maskPresses. The
            // click point is in desktop coordinates, hence the shift by the frame's origin.
            if (!anchor) {
                const Point p{view->pendingClickPoint.x - frame.minX(), view->pendingClickPoint.y - frame.minY()};
                for (const Rect& r : mask.rects())
                    if (r.contains(p)) {
                        anchor = r;
                        break;
                    }
            }
            // The anchor is painted on top of the new layout, so a hole that opens under the
            // pressed point stays black until the mouse-up.
            if (anchor)
                paint.push_back(*anchor);
        }
        // `local` is stored without the anchor: it is what commitMask paints later. Further
        // updates during the same click replace it, so the newest layout wins.
        maskPresses[panel] = OverlayMaskPress{anchor, local, localSpandrels};
        mask.requestedSpandrels = mask.pendingSpandrels.value_or(std::vector<OverlayCornerSpandrel>{});
        mask.pendingSpandrels.reset();
        mask.requestedRects = paint;
        mask.render();
        // The insert succeeds only for the first update of a press, so one commit is queued
        // however many layouts follow. If no click waits any more, there is nothing to wait for
        // and the commit runs at once.
        if (maskPressCallbacks.insert(panel).second) {
            if (view->pendingSingleClick) {
                std::weak_ptr<bool> alive = m_alive;
                view->afterClickActions.push_back([this, alive, panel] {
                    if (alive.lock() && owns(panel))
                        commitMask(panel);
                });
            } else {
                commitMask(panel);
            }
        }
    }
}

// Ends a held press by painting the latest layout without the anchor. The press records are erased
// before the checks, so they are gone even when the overlay was hidden or the panel is no longer a
// band.
void Overlay::commitMask(PanelId panel) {
    maskPressCallbacks.erase(panel);
    auto it = maskPresses.find(panel);
    if (it == maskPresses.end())
        return;
    const OverlayMaskPress press = it->second;
    maskPresses.erase(it);
    if (!isShown || !isBandWindow(panel))
        return;
    OverlayMaskView* mask = maskView(panel);
    if (!mask)
        return;
    mask->pendingSpandrels.reset();
    mask->requestedRects = press.latest;
    mask->requestedSpandrels = press.latestSpandrels;
    mask->render();
    // The panel may have stayed on the screen for the anchor alone; with nothing left to paint it
    // goes now.
    if (press.latest.empty() && press.latestSpandrels.empty())
        m_panels.orderOut(panel);
}

// Ends all held presses without waiting for the mouse-up: the queued click actions are dropped
// unrun and the bands are painted with their latest layout. update() calls it when the screens
// change, and show() and hide() call it before they rebuild or clear the black.
void Overlay::flushMaskPresses() {
    for (const auto& [display, list] : bands) {
        for (PanelId panel : list) {
            if (BlackView* view = blackView(panel)) {
                view->pendingSingleClick = false;
                view->afterClickActions.clear();
            }
            auto it = maskPresses.find(panel);
            OverlayMaskView* mask = maskView(panel);
            if (it != maskPresses.end() && mask) {
                mask->pendingSpandrels.reset();
                mask->requestedRects = it->second.latest;
                mask->requestedSpandrels = it->second.latestSpandrels;
                mask->render();
            }
        }
    }
    maskPresses.clear();
    maskPressCallbacks.clear();
}

// Returns the black as it is painted now, in desktop coordinates, so an anchor held for a click is
// included. A main band without a mask falls back to the rectangles of the last layout; a strip
// without one adds nothing.
std::vector<Rect> Overlay::visibleBandRects(std::uint32_t display) const {
    std::vector<Rect> out;
    auto it = bands.find(display);
    if (it == bands.end())
        return out;
    const auto& list = it->second;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PanelId panel = list[i];
        if (!m_panels.isVisible(panel))
            continue;
        if (const OverlayMaskView* mask = maskView(panel)) {
            const Rect f = m_panels.frame(panel);
            for (const Rect& r : mask->rects())
                out.push_back(r.offsetBy(f.minX(), f.minY()));
        } else if (i == 0) {
            auto rectsIt = bandRects.find(display);
            if (rectsIt != bandRects.end())
                out.insert(out.end(), rectsIt->second.begin(), rectsIt->second.end());
        }
    }
    return out;
}

// Tells bands from the other black panels: commitMask uses it to skip a panel that has left the
// layout, and fadeOutBlack to mark only bands as spent.
bool Overlay::isBandWindow(PanelId panel) const {
    for (const auto& [display, list] : bands)
        if (std::find(list.begin(), list.end(), panel) != list.end())
            return true;
    return false;
}

} // namespace nokto
