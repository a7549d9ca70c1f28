// Window transitions: one window goes dark or comes back to light while the black is up, drawn over that
// window's area only. A transition follows its window through small moves and ends early when the scene
// under it changes; it completes once unless it was cancelled.
#include "overlay/Overlay.h"

#include "common/UncoveredPieces.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace nokto {

// The flag drops before the cleanup runs, so a cleanup that leads back here finds the transition
// inactive and gets false instead of running twice. Callers use the result to decide who goes on
// to the completion.
bool OverlayTransition::stop() {
    if (!active)
        return false;
    active = false;
    cleanup();
    return true;
}

// The cancelled flag is set even when the transition has already stopped. This matters because
// updateTransitionGeometry stops first and posts complete() for later: a cancel arriving in
// between still suppresses that completion.
void OverlayTransition::cancel() {
    cancelled = true;
    stop();
}

void OverlayTransition::complete() {
    if (cancelled || completed)
        return;
    // Marked before the call, so a completion that reaches complete() again returns at the check
    // above.
    completed = true;
    // A transition may be run for its look alone (a reveal): then there is nothing to call back.
    if (completion)
        completion();
}

// Compares every field that equality compares, so sorted lists of the same parts come out
// identical whatever order the lit set had. That is what lets updateTransitionGeometry compare
// whole lists with ==.
bool OverlayTransitionGeometry::Part::precedes(const Part& a, const Part& b) {
    return std::tie(a.id, a.bounds.x, a.bounds.y, a.bounds.width, a.bounds.height, a.hole.x, a.hole.y, a.hole.width,
                    a.hole.height) < std::tie(b.id, b.bounds.x, b.bounds.y, b.bounds.width, b.bounds.height, b.hole.x,
                                              b.hole.y, b.hole.width, b.hole.height);
}

// Reduces a lit set to what matters inside the frame: each hole clipped to it, without duplicates,
// in canonical order. A change wholly outside the frame leaves the holes here alone, though a part
// still carries its window's full bounds, so moving that window counts as a change.
std::vector<OverlayTransitionGeometry::Part> OverlayTransitionGeometry::parts(const std::vector<Lit>& lit, const Rect& frame) {
    std::vector<Part> out;
    for (const Lit& l : lit) {
        auto clipped = intersection(l.hole, frame);
        // Written as "not greater than zero" so that a NaN size is dropped along with empty and
        // negative ones.
        if (!clipped || !(clipped->width > 0) || !(clipped->height > 0))
            continue;
        Part part{l.window.id, l.window.bounds, *clipped};
        if (std::find(out.begin(), out.end(), part) == out.end())
            out.push_back(part);
    }
    std::sort(out.begin(), out.end(), Part::precedes);
    return out;
}

// On false nothing has been modified. On success both the bound bounds and the agreed parts move
// to the new scene, so the next update is measured against it. Without an owner there is nothing
// to look for and only the parts are refreshed.
bool OverlayTransitionGeometry::rebind(const std::vector<Lit>& lit) {
    if (owner) {
        const WindowRect o = owner->bounds;
        auto matches = [&](const WindowRect& b) {
            if (b == o || (boundOwnerBounds && b == *boundOwnerBounds))
                return true;
            // The tolerance is measured from the bounds at the start, not from the last accepted
            // ones, so small steps can't add up to a long drift. For an owner of 800 by 600 at
            // (100, 100), a window of 500 by 400 at (101, 99) matches; one 390 wide is under half
            // and one 803 wide is over the 2 allowed, so both fail.
            return std::fabs(b.minX() - o.minX()) <= 2 && std::fabs(b.minY() - o.minY()) <= 2 && b.width <= o.width + 2 &&
                   b.height <= o.height + 2 && b.width >= o.width * 0.5 && b.height >= o.height * 0.5;
        };
        auto it = std::find_if(lit.begin(), lit.end(), [&](const Lit& l) {
            return l.window.id == owner->id && l.window.pid == owner->pid && matches(l.window.bounds);
        });
        if (it == lit.end())
            return false;
        boundOwnerBounds = it->window.bounds;
    }
    initial = parts(lit, frame);
    return true;
}

// Without a scene, `initial` stays unset, which is different from an empty list:
// updateTransitionGeometry then adopts the parts it sees as the baseline instead of reporting a
// change.
OverlayTransitionGeometry transitionGeometry(const std::optional<WindowInfo>& owner,
                                             const std::optional<std::vector<Lit>>& scene, const Rect& frame) {
    OverlayTransitionGeometry g;
    g.frame = frame;
    g.owner = owner;
    if (owner)
        g.boundOwnerBounds = owner->bounds;
    if (scene)
        g.initial = OverlayTransitionGeometry::parts(*scene, frame);
    return g;
}

// Limits the pieces to the part of the frame that lies on covered frames. No value for `pieces`
// means the whole frame, while an empty list means nothing and gives an empty result, as does an
// empty `coveredFrames`.
std::vector<Rect> transitionPieces(const std::optional<std::vector<Rect>>& pieces, const std::vector<Rect>& coveredFrames,
                                   const Rect& frame) {
    if (!isDrawableRect(frame))
        return {};
    // Taking the uncovered part twice gives the covered part. In a frame spanning 0 to 100, a
    // rectangle over 0 to 40 first leaves 40 to 100, and what that leaves uncovered is 0 to 40
    // again. Anything outside the frame falls away on the way.
    auto coveredBy = [&](const std::vector<Rect>& rects) { return uncoveredPieces(uncoveredPieces(rects, frame), frame); };
    const std::vector<Rect> start = pieces ? coveredBy(*pieces) : std::vector<Rect>{frame};
    std::vector<Rect> kept;
    for (const Rect& s : start)
        for (const Rect& f : coveredFrames) {
            auto i = intersection(s, f);
            if (i && i->width > 0 && i->height > 0)
                kept.push_back(*i);
        }
    // Overlapping covered frames can add the same area more than once; the second pass works from
    // the union.
    return coveredBy(kept);
}

// Returns null, with `panelOut` untouched, when no effect view can be had. The end of the effect
// is armed before the display link starts.
std::shared_ptr<OverlayEffectView> Overlay::showTransitionEffect(WakeEffect effect, EffectPhase phase,
                                                                 const std::optional<std::vector<Rect>>& keepRects,
                                                                 std::function<void()> completion, const Rect& frame,
                                                                 Seconds duration, PanelId& panelOut) {
    if (!makeEffectView)
        return nullptr;
    const PanelId panel = makeEffectPanel(frame);
    OverlayEffectRequest request = effectRequest(panel, effect, phase, keepRects, frame, duration);
    request.area = EffectArea::windowTransition;
    request.cornerRadius = 12;
    auto view = openEffectView(request);
    if (!view)
        return nullptr;
    covers.push_back(panel);
    panelOut = panel;
    armEffectEnd(panel, view, effect, phase, frame, duration, m_clock.uptime(), std::move(completion));
    m_panels.orderFront(panel);
    view->startDisplayLink(m_clock.uptime());
    return view;
}

// Starts a transition and returns a function that cancels it. The returned function holds the
// transition weakly, so keeping it for long is harmless to the transition's lifetime, and calling
// it after the end does nothing once the transition is gone.
std::function<void()> Overlay::runWindowTransition(WakeEffect requested, const std::optional<std::vector<Rect>>& givenPieces,
                                                   const std::optional<WindowInfo>& owner, bool darkening,
                                                   std::function<void()> completion, const Rect& frame, Seconds duration) {
    const bool gpu = gpuRendererAvailable();
    const WakeEffect effect = drawableEffect(requested, gpu);
    // Done before the new transition joins the list, since the match is by window id and would
    // otherwise cancel the new one too.
    if (owner)
        cancelTransitionsOf(*owner);
    const std::vector<Rect> pieces = transitionPieces(givenPieces, coveredFrames, frame);

    const TransitionRun run = newTransition(owner, darkening, std::move(completion), frame);
    if (darkening && isShown && effect != WakeEffect::instant)
        placeEffectInput(pieces, run.input);
    // Has to be in place before any of the branches below start, because every ending goes through
    // stop(), which runs it.
    run.transition->cleanup = transitionCleanup(run);
    transitions.push_back(run.transition);

    std::function<void()> cancel = [weakT = std::weak_ptr<OverlayTransition>(run.transition)] {
        if (auto self = weakT.lock())
            self->cancel();
    };
    if (effect == WakeEffect::instant || pieces.empty())
        finishTransitionSoon(run);
    else if (effect == WakeEffect::fade && !gpu)
        fadeTransitionPieces(run, pieces, duration);
    else
        drawTransitionEffect(run, effect, pieces, owner, frame, duration);
    return cancel;
}

// For example, a fade with a GPU renderer but no effect view factory becomes instant, while a fade
// without a GPU is kept and drawn by animating panel alpha.
WakeEffect Overlay::drawableEffect(WakeEffect requested, bool gpu) const {
    // Effects that no renderer can draw play as instant; a plain fade needs none.
    if (requested != WakeEffect::instant && !(requested == WakeEffect::fade && !gpu) && !makeEffectView)
        return WakeEffect::instant;
    return requested;
}

void Overlay::cancelTransitionsOf(const WindowInfo& owner) {
    // Iterates over a copy because cancelling runs the cleanup, which erases the transition from
    // `transitions`.
    for (const auto& t : std::vector(transitions)) {
        if (!t->geometry.owner || t->geometry.owner->id != owner.id)
            continue;
        t->cancel();
    }
}

// Builds the state that the callbacks of one run share. Panels, the finished flag and the input
// are held by shared pointers, so closures made now see values filled in later. Only a darkening
// run gets a baseline scene; a lightening one takes its baseline from a later scene update.
Overlay::TransitionRun Overlay::newTransition(const std::optional<WindowInfo>& owner, bool darkening,
                                              std::function<void()> completion, const Rect& frame) {
    TransitionRun run;
    run.transition = std::make_shared<OverlayTransition>();
    run.transition->geometry =
        transitionGeometry(owner, darkening ? std::optional(transitionScene.lit) : std::nullopt, frame);
    run.transition->completion = std::move(completion);
    run.panels = std::make_shared<std::vector<PanelId>>();
    run.finished = std::make_shared<bool>(false);
    run.input = std::make_shared<OverlayEffectInput>();
    run.darkening = darkening;
    // Stops the transition and runs its completion, once; it holds the transition weakly.
    run.finish = [weakT = std::weak_ptr<OverlayTransition>(run.transition)] {
        auto self = weakT.lock();
        // A stop that already happened, through a cancel or a scene change, makes this a no-op.
        // Completion is then left to whoever stopped it.
        if (!self || !self->stop())
            return;
        self->complete();
    };
    std::erase_if(transitionInputs, [](const auto& i) { return i->windows.empty(); });
    transitionInputs.push_back(run.input);
    return run;
}

// The cleanup may outlive the overlay, so `this` is used only after the alive token has been
// locked. The finished flag is read when the cleanup runs, not when it is built, so an effect that
// played to its end must set it before calling finish.
std::function<void()> Overlay::transitionCleanup(const TransitionRun& run) {
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<OverlayTransition> weakT = run.transition;
    return [this, alive, weakT, input = run.input, finished = run.finished, panelList = run.panels,
            darkening = run.darkening] {
        const bool overlay = static_cast<bool>(alive.lock());
        if (overlay)
            endTransitionInput(input, *finished);
        // This strong reference keeps the transition, and with it the closure now running, alive
        // while it is erased from `transitions`.
        auto self = weakT.lock();
        // Emptying the shared list hands each panel over once.
        const auto panels = std::exchange(*panelList, {});
        if (!overlay)
            return;
        stopTransitionPanels(panels, self);
        // A finished going-dark transition keeps its black a moment so no light flashes through.
        removeTransitionPanels(panels, *finished && darkening && isShown ? PanelRemoval::afterAMoment
                                                                          : PanelRemoval::now);
    };
}

// A finished effect passes a copy of its windows and leaves the input's own list to the retiring
// call. One cut short empties the input first. Either way the input leaves `transitionInputs` only
// once it has no windows left.
void Overlay::endTransitionInput(const std::shared_ptr<OverlayEffectInput>& input, bool finished) {
    if (finished) {
        retireEffectWindows(std::vector(input->windows), true, input);
    } else {
        auto windows = std::move(input->windows);
        input->windows.clear();
        input->retiring.clear();
        retireEffectWindows(windows, false, input);
    }
    if (input->windows.empty())
        std::erase(transitionInputs, input);
}

void Overlay::stopTransitionPanels(const std::vector<PanelId>& panels, const std::shared_ptr<OverlayTransition>& self) {
    for (PanelId p : panels)
        std::erase(covers, p);
    if (self)
        std::erase(transitions, self);
    // Panels of a plain fade have no effect view and are skipped here.
    for (PanelId p : panels)
        if (OverlayEffectView* view = effectView(p))
            view->stop();
}

void Overlay::removeTransitionPanels(const std::vector<PanelId>& panels, PanelRemoval when) {
    // Captures the panel list by value because the delayed removal runs after this call has
    // returned.
    const auto remove = [this, panels] {
        for (PanelId p : panels) {
            m_panels.orderOut(p);
            destroyLater(p);
        }
    };
    if (when == PanelRemoval::now) {
        remove();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.postAfter(0.05, [alive, remove] {
        if (alive.lock())
            remove();
    });
}

// Posting lets runWindowTransition hand back its cancel function before the completion runs, so a
// cancel made in between still counts. The finished flag stays false on this path, so the cleanup
// treats the run as cut short.
void Overlay::finishTransitionSoon(const TransitionRun& run) {
    // The run loop keeps the transition alive until its last step ran.
    m_runLoop.post([t = run.transition, finish = run.finish] { finish(); });
}

void Overlay::fadeTransitionPieces(const TransitionRun& run, const std::vector<Rect>& pieces, Seconds duration) {
    std::weak_ptr<bool> alive = m_alive;
    // Starts at the full count rather than growing with each panel, so an early fade end can't
    // reach zero while others are still to be started. With three pieces the ends take it to 2, 1
    // and 0, and only the last one finishes. The list must not be empty; runWindowTransition sends
    // empty ones elsewhere.
    auto fadesLeft = std::make_shared<std::size_t>(pieces.size());
    for (const Rect& piece : pieces) {
        const PanelId panel = makeOverlayPanel("Nokto transition");
        m_panels.setIgnoresMouse(panel, true);
        m_panels.setLevel(panel, 100);
        m_panels.setAlpha(panel, run.darkening ? 0 : opacity);
        m_panels.setFrame(panel, piece);
        m_panels.orderFront(panel);
        covers.push_back(panel);
        run.panels->push_back(panel);
        // The last fade to end finishes the transition; each panel leaves the covers as its own fade ends.
        m_panels.animateAlpha(panel, run.darkening ? opacity : 0, duration,
                              [this, alive, t = run.transition, fadesLeft, finished = run.finished,
                               finish = run.finish, panel] {
                                  if (--*fadesLeft == 0) {
                                      *finished = true;
                                      finish();
                                  }
                                  // Checked after finish, because that call runs the caller's
                                  // completion and the overlay may not have survived until here.
                                  if (alive.lock())
                                      std::erase(covers, panel);
                              });
    }
}

void Overlay::drawTransitionEffect(const TransitionRun& run, WakeEffect effect, const std::vector<Rect>& pieces,
                                   const std::optional<WindowInfo>& owner, const Rect& frame, Seconds duration) {
    // A single piece that is the whole frame needs no keep rectangles.
    std::optional<std::vector<Rect>> keep = pieces;
    if (pieces.size() == 1 && pieces.front() == frame)
        keep.reset();
    PanelId panel = 0;
    // The callback holds the transition strongly, since finish itself only holds it weakly, and
    // sets the finished flag first so the cleanup sees a completed effect.
    auto view = showTransitionEffect(effect, run.darkening ? EffectPhase::dark : EffectPhase::light, keep,
                                     [t = run.transition, finished = run.finished, finish = run.finish] {
                                         *finished = true;
                                         finish();
                                     },
                                     frame, duration, panel);
    if (!view) {
        finishTransitionSoon(run);
        return;
    }
    // Only a transition with an owner can follow its scene. Without one the callback stays empty,
    // and a changed scene ends the transition in updateTransitionGeometry.
    if (owner)
        run.transition->onSceneUpdate = followTransitionScene(run, view, owner->id, uncoveredPieces(pieces, frame), frame);
    run.panels->push_back(panel);
    // The transition may have ended while its effect was set up: its panel goes at once.
    if (!run.transition->active) {
        m_panels.orderOut(panel);
        std::erase(covers, panel);
    }
}

// The callback returns true when the effect was refitted to the new scene and false when the
// transition should end. It is stored inside the transition, so it holds the transition weakly; a
// strong reference would be a cycle that keeps it alive.
std::function<bool(const std::vector<Lit>&)> Overlay::followTransitionScene(const TransitionRun& run,
                                                                            const std::shared_ptr<OverlayEffectView>& view,
                                                                            std::uint32_t ownerID,
                                                                            const std::vector<Rect>& outside,
                                                                            const Rect& frame) {
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<OverlayTransition> weakT = run.transition;
    std::weak_ptr<OverlayEffectView> weakView = view;
    return [this, alive, weakT, weakView, darkening = run.darkening, ownerID, outside, frame,
            input = run.input](const std::vector<Lit>& lit) {
        auto self = weakT.lock();
        auto v = weakView.lock();
        if (!alive.lock() || !self || !self->active || !v)
            return false;
        // A successful rebind also records the new parts, so the same scene arriving again counts
        // as unchanged.
        if (!self->geometry.rebind(lit))
            return false;
        const std::vector<Rect> area =
            darkening ? darkeningArea(lit, ownerID, outside) : lighteningArea(lit, outside, frame);
        const std::vector<Rect> next = transitionPieces(area, coveredFrames, frame);
        if (next.empty())
            return false;
        if (darkening && isShown)
            placeEffectInput(next, input);
        v->updateKeepRects(localRects(next, frame), {}, std::nullopt);
        return true;
    };
}

// With an owner's hole spanning 0 to 100 and another window's hole covering 60 to 100 of it, only
// 0 to 60 still goes dark: the rest stays lit through the other window.
std::vector<Rect> Overlay::darkeningArea(const std::vector<Lit>& lit, std::uint32_t ownerID,
                                         const std::vector<Rect>& outside) {
    // What still goes dark: the owner's holes, less every other lit hole and what lay outside the effect.
    std::vector<Rect> cutters = outside;
    for (const Lit& l : lit)
        if (l.window.id != ownerID)
            cutters.push_back(l.hole);
    std::vector<Rect> area;
    for (const Lit& l : lit)
        if (l.window.id == ownerID)
            for (const Rect& r : uncoveredPieces(cutters, l.hole))
                area.push_back(r);
    return area;
}

// Unlike the darkening case, holes of every lit window count here, not just the owner's.
std::vector<Rect> Overlay::lighteningArea(const std::vector<Lit>& lit, const std::vector<Rect>& outside,
                                          const Rect& frame) const {
    // What still comes to light: the lit holes on the covered screens, less what lay outside the effect.
    std::vector<Rect> holes;
    for (const Lit& l : lit)
        holes.push_back(l.hole);
    std::vector<Rect> area;
    for (const Rect& piece : transitionPieces(holes, coveredFrames, frame))
        for (const Rect& r : uncoveredPieces(outside, piece))
            area.push_back(r);
    return area;
}

// Brings each running transition in line with a new lit set: unchanged ones go on, those that can
// refit do so, and the others stop early yet still complete.
void Overlay::updateTransitionGeometry(const std::vector<Lit>& lit) {
    for (const auto& t : std::vector(transitions)) {
        bool changed = false;
        if (t->geometry.owner) {
            const WindowInfo& o = *t->geometry.owner;
            const WindowRect bound = t->geometry.boundOwnerBounds.value_or(o.bounds);
            // Compares with the last bound bounds exactly; the tolerance for small moves applies
            // later, in rebind. So a move of one unit counts as a change here, but the scene
            // callback can still accept it.
            changed = std::none_of(lit.begin(), lit.end(), [&](const Lit& l) {
                return l.window.id == o.id && l.window.pid == o.pid && l.window.bounds == bound;
            });
        }
        if (!changed) {
            auto parts = OverlayTransitionGeometry::parts(lit, t->geometry.frame);
            // Reached only when the owner, if there is one, is still in place.
            if (!t->geometry.initial) {
                t->geometry.initial = parts;
                continue;
            }
            if (parts == *t->geometry.initial)
                continue;
        }
        if (t->onSceneUpdate && t->onSceneUpdate(lit))
            continue;
        // The completion is posted, not called, so it doesn't run in the middle of this loop. The
        // closure owns the transition, which the cleanup has just removed from `transitions`.
        if (t->stop())
            m_runLoop.post([t] { t->complete(); });
    }
    // Kept as the baseline for the next darkening transition, which newTransition reads from here.
    transitionScene.lit = lit;
}

} // namespace nokto
