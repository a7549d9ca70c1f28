// Showing and hiding the black: every show and hide raises the effect token, and every completion they
// schedule acts only while the token is unchanged, so the newest show or hide always wins. Also the
// pointer, hidden while it is over a covered screen.
#include "overlay/Overlay.h"

#include "common/UncoveredPieces.h"

#include <algorithm>

namespace nokto {

namespace {

// All four edges count as inside, so a pointer on the far edge of a screen is still over it.
bool rectsContain(const std::vector<Rect>& rects, Point p) {
    return std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
        return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
    });
}

} // namespace

// Fades several panels and runs `completion` once, after the last one reports its end: with three
// panels the shared count goes 3, 2, 1, 0. With no panels the completion is posted to the run
// loop, so it does not run inside this call.
void Overlay::animateAlphaGroup(const std::vector<PanelId>& panels, double alpha, Seconds duration,
                                std::function<void()> completion) {
    if (panels.empty()) {
        m_runLoop.post(std::move(completion));
        return;
    }
    auto remaining = std::make_shared<std::size_t>(panels.size());
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    for (PanelId panel : panels)
        m_panels.animateAlpha(panel, alpha, duration, [remaining, done] {
            if (--*remaining == 0)
                (*done)();
        });
}

// Shows the black in one of three ways: at once, as a fade of the panels' own alpha when there is
// no GPU renderer, or through effect panels that paint the black while the bands wait at alpha 0.
// The common part first ends whatever an earlier show or hide left behind.
void Overlay::show(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit, WakeEffect requested,
                   Seconds duration, double requestedOpacity) {
    // Effects that no renderer can draw play as instant; a plain fade needs none.
    const bool gpu = gpuRendererAvailable();
    WakeEffect effect = requested;
    if (effect != WakeEffect::instant && !(effect == WakeEffect::fade && !gpu) && !makeEffectView)
        effect = WakeEffect::instant;
    const bool instant = effect == WakeEffect::instant;

    flushMaskPresses();
    backingAssignments.clear();
    cancelTransitions();
    hidingFX = false;

    // Raising the token here cuts off the completions of earlier shows and hides before update()
    // rebuilds the panels.
    const int token = ++effectToken;
    isShown = true;
    // For an animated show the opacity is 0 during update(), so bands made there start out
    // transparent. The requested value is put in place right after it.
    opacity = instant ? requestedOpacity : 0;
    // A new generation keeps an earlier backing fade from marking this one as settled.
    const int generation = ++backingOpacity.generation;
    backingOpacity.target = requestedOpacity;
    backingOpacity.opaqueSettled = instant && requestedOpacity == 1;
    screenBlackSettled = instant;

    std::vector<PanelId> restore;
    for (const auto& [display, list] : bands)
        restore.insert(restore.end(), list.begin(), list.end());
    restore.insert(restore.end(), backings.begin(), backings.end());
    restore.insert(restore.end(), covers.begin(), covers.end());
    // Panels left from the last show may be part-way through a fade, so they are reset before the
    // layout uses them again.
    for (PanelId panel : restore) {
        applyDissolve(panel);
        if (!instant)
            m_panels.setAlpha(panel, 0);
    }
    clearFX(false);
    darkFX.reset();

    update(screens, lit, std::nullopt, std::nullopt);
    opacity = requestedOpacity;

    std::vector<PanelId> visibleBands;
    for (const auto& [display, list] : bands)
        for (PanelId panel : list)
            if (m_panels.isVisible(panel))
                visibleBands.push_back(panel);
    std::vector<PanelId> visibleBackings;
    for (PanelId panel : backings)
        if (m_panels.isVisible(panel))
            visibleBackings.push_back(panel);

    if (instant) {
        updateCursor();
        return;
    }

    // Until this show settles, the token kept here lets darkStillRunning recognise a plain
    // fade-in, which has no darkFX.
    screenInputToken = token;
    syncScreenInput();
    std::weak_ptr<bool> alive = m_alive;

    if (effect == WakeEffect::fade && !gpu) {
        std::vector<PanelId> all = visibleBands;
        all.insert(all.end(), visibleBackings.begin(), visibleBackings.end());
        for (PanelId panel : all)
            m_panels.setAlpha(panel, 0);
        animateAlphaGroup(all, opacity, duration, [this, alive, token] {
            if (alive.lock())
                settleScreenInput(token);
        });
        updateCursor();
        return;
    }

    for (PanelId panel : visibleBands)
        m_panels.setAlpha(panel, 0);
    for (PanelId panel : visibleBackings)
        m_panels.setAlpha(panel, 0);
    // Marks the effect as running; opacityFadeFinished clears it once the last screen is done.
    darkFX = token;
    // The backings have no effect panel here and fade by alpha, for at least 0.05 seconds even
    // when the duration is 0. Their opacity counts as settled only if neither the token nor the
    // generation has changed by then.
    if (!visibleBackings.empty())
        animateAlphaGroup(visibleBackings, opacity, std::max(duration, 0.05), [this, alive, token, generation] {
            if (alive.lock() && isShown && effectToken == token && backingOpacity.generation == generation)
                backingOpacity.opaqueSettled = backingOpacity.target == 1;
        });

    // The count starts at the full number of screens, so a screen that fails early cannot settle
    // the black alone: with two screens the first failure takes it from 2 to 1, and the other
    // screen still has to finish.
    auto remaining = std::make_shared<int>(static_cast<int>(screens.size()));
    const Seconds t0 = m_clock.uptime();
    const std::vector<Rect> holes = [&] {
        std::vector<Rect> h;
        for (const Lit& l : lit)
            h.push_back(l.hole);
        return h;
    }();
    std::vector<EffectPanel> made;
    for (const ScreenInfo& screen : screens) {
        const Rect F = screen.frame;
        const Rect keep = largestOverlap(lit, F);
        std::optional<std::vector<Rect>> pieces = uncoveredPieces(holes, F);
        const auto spandrels = cornerSpandrels(lit, F);
        // A screen that is black from edge to edge without rounded corners needs no clipping, so
        // it is passed as no pieces at all.
        if (spandrels.empty() && pieces->size() == 1 && pieces->front() == F)
            pieces.reset();
        auto panel = showDarkEffect(effect, EffectPhase::dark, pieces, spandrels,
                                    [this, alive, remaining, token] {
                                        if (alive.lock())
                                            opacityFadeFinished(remaining, token);
                                    },
                                    F, duration, keep, t0);
        if (panel)
            made.push_back(*panel);
        else
            opacityFadeFinished(remaining, token); // a screen whose effect cannot be drawn is done at once
    }
    // All panels are in place before the first one starts, and they share one start time, so the
    // screens run in step.
    for (const EffectPanel& e : made)
        m_panels.orderFront(e.panel);
    const Seconds t = m_clock.uptime();
    for (const EffectPanel& e : made)
        e.view->startDisplayLink(t);
    if (screens.empty()) {
        // Nothing to draw on: settle now rather than leave an invisible black that never settles.
        *remaining = 1;
        opacityFadeFinished(remaining, token);
    }
    updateCursor();
}

// Counts one screen as done, and on the last one hands the black from the effect panels to the
// bands and backings. Screens are counted down even for an old token, but then nothing else
// happens.
void Overlay::opacityFadeFinished(const std::shared_ptr<int>& remaining, int token) {
    const int before = (*remaining)--;
    if (effectToken != token || before != 1)
        return;
    darkFX.reset();
    setBandsAlpha(opacity);
    for (PanelId panel : backings)
        m_panels.setAlpha(panel, opacity);
    settleScreenInput(token);
    if (!loweredLevels.empty() && onDarkEffectSettled)
        onDarkEffectSettled();
    std::weak_ptr<bool> alive = m_alive;
    // The bands have their full alpha before the effect panels go, and the short delay keeps both
    // on the screen for a moment, so no gap shows between them. A show or hide within that time
    // cancels the clean-up through the token.
    m_runLoop.postAfter(0.05, [this, alive, token] {
        if (alive.lock() && effectToken == token)
            clearFX(true);
    });
}

void Overlay::setBandsAlpha(double alpha) {
    for (const auto& [display, list] : bands)
        for (PanelId panel : list)
            if (m_panels.alpha(panel) != alpha)
                m_panels.setAlpha(panel, alpha);
}

// Changes the opacity of black that is already laid out. The backings count as not opaque from the
// start of the change and are updated again once the new value has settled, since opaqueSettled
// may then be true.
void Overlay::fadeBlackPanels(bool animated, double target) {
    if (target == opacity)
        return;
    const int generation = ++backingOpacity.generation;
    backingOpacity.target = target;
    backingOpacity.opaqueSettled = false;
    updateBackings(std::nullopt);
    opacity = target;
    // Settles only if no later show or fade has raised the generation, and only a target of 1
    // counts as opaque.
    const auto settle = [this, generation] {
        if (backingOpacity.generation == generation)
            backingOpacity.opaqueSettled = backingOpacity.target == 1.0;
    };
    if (seeThrough) {
        settle();
        return;
    }
    std::vector<PanelId> visible;
    // Panels off the screen take the target at once, so they have the right alpha when they are
    // next shown; the others join the fade.
    const auto take = [&](PanelId panel) {
        if (m_panels.isVisible(panel))
            visible.push_back(panel);
        else
            m_panels.setAlpha(panel, target);
    };
    for (const auto& [display, list] : bands)
        for (PanelId panel : list)
            take(panel);
    for (PanelId panel : backings)
        take(panel);
    if (!animated) {
        for (PanelId panel : visible)
            m_panels.setAlpha(panel, target);
        settle();
        updateBackings(std::nullopt);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    animateAlphaGroup(visible, target, 0.6, [this, alive, settle] {
        if (!alive.lock())
            return;
        settle();
        // The overlay may have been hidden during the 0.6 seconds, and then the backings are left
        // alone.
        if (isShown)
            updateBackings(std::nullopt);
    });
}

// Takes the black away at once, by a plain fade or with wake effects. `completion` runs at most
// once, and not at all if another show or hide takes over before the animation ends.
void Overlay::hide(WakeEffect requested, std::function<void()> completion, Seconds duration) {
    const bool gpu = gpuRendererAvailable();
    const WakeEffect effect = drawableEffect(requested, gpu);
    // The scene and the settled flag are copied first because clearLayoutForHide wipes both, while
    // the wake effects and darkStillRunning still need them.
    const std::vector<Lit> scene = backingScene;
    const bool screenBlackSettledBeforeHide = screenBlackSettled;
    clearLayoutForHide();
    // This has to be asked before markHidden and the new token, since it compares screenInputToken
    // with the current effectToken and looks at darkFX.
    const bool darkWasRunning = darkStillRunning(screenBlackSettledBeforeHide);
    markHidden();
    const int token = ++effectToken;
    const std::vector<PanelId> visible = visibleBlackPanels();
    const std::function<void()> finish = runOnce(std::move(completion));
    clearFX(false);
    closeCovers();

    const auto hideNow = [this, visible, finish] {
        hidingFX = false;
        orderOutAndDissolve(visible);
        finish();
    };
    // A plain fade that never settled is not faded back: the black goes at once.
    const bool plainFade = effect == WakeEffect::fade && !gpu;
    // Writing the test as !(duration > 0) sends zero, negative and NaN durations to the immediate
    // path.
    if (effect == WakeEffect::instant || !(duration > 0) || visible.empty() || (plainFade && darkWasRunning)) {
        dropPreparedWakePanels();
        hideNow();
        return;
    }
    if (plainFade) {
        dropPreparedWakePanels();
        fadeOutBlack(visible, duration, token, hideNow);
        return;
    }
    // The effects are made while the bands are still visible, because their pieces come from what
    // the bands paint. The prepared panels are dropped only afterwards.
    const std::vector<EffectPanel> made = showWakeEffects(effect, scene, duration, token, finish);
    dropPreparedWakePanels();
    if (made.empty()) {
        hideNow();
        return;
    }
    hidingFX = true;
    // The effect panels come to the front before the black leaves, so the desktop does not flash
    // through in between.
    startEffectPanels(made);
    orderOutAndDissolve(visible);
}

// Empties the stored layout and then updates the backings, so they are laid out for a scene
// without holes. Waiting clicks are flushed, because their commit would otherwise repaint bands
// that are on their way out.
void Overlay::clearLayoutForHide() {
    loweredLevels.clear();
    suppressedEdgeHoles.clear();
    flushMaskPresses();
    backingAssignments.clear();
    backingScene.clear();
    screenBlackSettled = false;
    updateBackings(std::nullopt);
    cancelTransitions();
}

bool Overlay::darkStillRunning(bool screenBlackWasSettled) const {
    // Going dark still: an effect drawn by effect panels, or a plain fade-in that has not settled.
    return darkFX.has_value() || (screenInputToken && *screenInputToken == effectToken && !screenBlackWasSettled);
}

// The overlay counts as hidden from the start of the hide, not from the end of its animation, and
// isShown is already false when the visibility callback runs. The pointer comes back here too.
void Overlay::markHidden() {
    screenInputToken.reset();
    emptyInput(screenInput);
    darkFX.reset();
    isShown = false;
    if (onVisibilityChanged)
        onVisibilityChanged();
    if (cursorHidden) {
        m_input.showCursor();
        cursorHidden = false;
    }
}

std::vector<PanelId> Overlay::visibleBlackPanels() const {
    std::vector<PanelId> visible;
    for (const auto& [display, list] : bands)
        for (PanelId panel : list)
            if (m_panels.isVisible(panel))
                visible.push_back(panel);
    for (PanelId panel : backings)
        if (m_panels.isVisible(panel))
            visible.push_back(panel);
    for (PanelId panel : covers)
        if (m_panels.isVisible(panel))
            visible.push_back(panel);
    return visible;
}

// Wraps a completion so that it runs at most once. Copies of the result share the same stored
// function, so a call through one of them uses it up for all; an empty completion is accepted and
// does nothing.
std::function<void()> Overlay::runOnce(std::function<void()> completion) {
    auto finish = std::make_shared<std::function<void()>>(std::move(completion));
    return [finish] {
        if (*finish) {
            // The function is moved out and cleared before it is called, so a completion that
            // leads back here does not run a second time.
            auto once = std::move(*finish);
            *finish = nullptr;
            once();
        }
    };
}

void Overlay::closeCovers() {
    for (PanelId panel : covers) {
        if (OverlayEffectView* view = effectView(panel))
            view->stop();
        m_panels.orderOut(panel);
        destroyLater(panel);
    }
    covers.clear();
}

// All the panels leave the screen before the first is reset, so the reset itself is not seen.
void Overlay::orderOutAndDissolve(const std::vector<PanelId>& panels) {
    for (PanelId panel : panels)
        m_panels.orderOut(panel);
    for (PanelId panel : panels)
        applyDissolve(panel);
}

// Fades the black to 0 and then runs `hideNow`, unless the overlay is gone or a newer show or hide
// has raised the token.
void Overlay::fadeOutBlack(const std::vector<PanelId>& visible, Seconds duration, int token,
                           std::function<void()> hideNow) {
    hidingFX = true;
    for (PanelId panel : visible) {
        // Clicks go through to what lies below as soon as the fade begins, although the black can
        // still be seen.
        m_panels.setIgnoresMouse(panel, true);
        if (isBandWindow(panel))
            spentCanvases.insert(panel);
    }
    std::weak_ptr<bool> alive = m_alive;
    animateAlphaGroup(visible, 0, duration, [this, alive, token, hideNow] {
        if (!alive.lock() || effectToken != token)
            return;
        hideNow();
    });
}

// Makes one wake effect for each display that still shows black and whose screen is still
// attached. hide() starts the panels after this returns, when `remaining` already counts all of
// them.
std::vector<Overlay::EffectPanel> Overlay::showWakeEffects(WakeEffect effect, const std::vector<Lit>& scene,
                                                           Seconds duration, int token,
                                                           const std::function<void()>& finish) {
    const Seconds t0 = m_clock.uptime();
    auto remaining = std::make_shared<int>(0);
    std::vector<EffectPanel> made;
    const std::vector<ScreenInfo> systemScreens = m_screens.screens();
    for (const auto& [d, list] : std::map(bands)) {
        std::vector<Rect> pieces = visibleBandRects(d);
        const std::vector<OverlayCornerSpandrel> spandrels = visibleBandSpandrels(list);
        if (pieces.empty() && spandrels.empty())
            continue;
        const std::optional<Rect> frame = displayFrame(d, systemScreens);
        if (!frame)
            continue;
        const Rect F = *frame;
        // The display is counted before its effect is made and taken off again if no panel
        // results, so `remaining` ends up equal to the number of panels in `made`.
        ++*remaining;
        const Rect keep = largestOverlap(scene, F);
        // A band that is one whole screen without rounded corners needs no keep rectangles.
        std::optional<std::vector<Rect>> keepRects = pieces;
        if (spandrels.empty() && pieces.size() == 1 && pieces.front() == F)
            keepRects.reset();
        // The end handler needs the id of the panel, which exists only once showDarkEffect has
        // returned, so it gets an empty slot that is filled below.
        auto known = std::make_shared<std::optional<PanelId>>();
        auto panel = showDarkEffect(effect, EffectPhase::light, keepRects, spandrels,
                                    wakeEffectEnd(known, remaining, token, finish), F, duration, keep, t0);
        if (panel) {
            *known = panel->panel;
            made.push_back(*panel);
        } else {
            --*remaining;
        }
    }
    return made;
}

// Only the first panel is asked, since layoutDisplay gives the rounded corners to the main band
// and none to the strip. The result is in desktop coordinates.
std::vector<OverlayCornerSpandrel> Overlay::visibleBandSpandrels(const std::vector<PanelId>& list) const {
    std::vector<OverlayCornerSpandrel> spandrels;
    if (list.empty() || !m_panels.isVisible(list.front()))
        return spandrels;
    if (const OverlayMaskView* mask = maskView(list.front())) {
        const Rect f = m_panels.frame(list.front());
        for (const auto& s : mask->spandrels())
            spandrels.push_back(s.offsetBy(f.minX(), f.minY()));
    }
    return spandrels;
}

// Empty when the display is no longer attached; its bands can outlast it, because update() keeps
// their panels.
std::optional<Rect> Overlay::displayFrame(std::uint32_t display, const std::vector<ScreenInfo>& screens) {
    const auto screen =
        std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return displayKey(s) == display; });
    if (screen == screens.end())
        return std::nullopt;
    return screen->frame;
}

std::function<void()> Overlay::wakeEffectEnd(const std::shared_ptr<std::optional<PanelId>>& known,
                                             const std::shared_ptr<int>& remaining, int token,
                                             const std::function<void()>& finish) {
    // Each screen's effect panel goes as its effect ends; the last one to end completes the hide.
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, known, remaining, token, finish] {
        if (!alive.lock() || !*known)
            return;
        const PanelId p = **known;
        m_panels.orderOut(p);
        std::erase(fx, p);
        destroyLater(p);
        // With three displays the count goes 3, 2, 1, 0 and the third end completes the hide. The
        // token is checked so that a show started meanwhile is not followed by the old completion.
        if (--*remaining == 0) {
            hidingFX = false;
            if (effectToken == token)
                finish();
        }
    };
}

void Overlay::startEffectPanels(const std::vector<EffectPanel>& made) {
    // A panel prepared while the black rested stands in its place already.
    for (const EffectPanel& e : made)
        if (!m_panels.isVisible(e.panel))
            m_panels.orderFront(e.panel);
    // One time is read for all panels, so their animations start together.
    const Seconds t = m_clock.uptime();
    for (const EffectPanel& e : made)
        e.view->startDisplayLink(t);
}

void Overlay::setSeeThrough(bool on) {
    // The black is never made see-through; the one caller passes false.
    if (on == seeThrough)
        return;
}

// Hides or shows the pointer only when it crosses the edge of the covered screens. cursorHidden
// keeps the calls paired, one show for one hide, and markHidden relies on the same flag.
void Overlay::updateCursor() {
    const bool inside = rectsContain(coveredFrames, m_input.pointerLocation());
    if (inside && !cursorHidden) {
        m_input.hideCursor();
        cursorHidden = true;
    } else if (!inside && cursorHidden) {
        m_input.showCursor();
        cursorHidden = false;
    }
}

} // namespace nokto
