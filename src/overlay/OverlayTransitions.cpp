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

bool OverlayTransition::stop() {
    if (!active)
        return false;
    active = false;
    cleanup();
    return true;
}

void OverlayTransition::cancel() {
    cancelled = true;
    stop();
}

void OverlayTransition::complete() {
    if (cancelled || completed)
        return;
    completed = true;
    completion();
}

bool OverlayTransitionGeometry::Part::precedes(const Part& a, const Part& b) {
    return std::tie(a.id, a.bounds.x, a.bounds.y, a.bounds.width, a.bounds.height, a.hole.x, a.hole.y, a.hole.width,
                    a.hole.height) < std::tie(b.id, b.bounds.x, b.bounds.y, b.bounds.width, b.bounds.height, b.hole.x,
                                              b.hole.y, b.hole.width, b.hole.height);
}

std::vector<OverlayTransitionGeometry::Part> OverlayTransitionGeometry::parts(const std::vector<Lit>& lit, const Rect& frame) {
    std::vector<Part> out;
    for (const Lit& l : lit) {
        auto clipped = intersection(l.hole, frame);
        if (!clipped || !(clipped->width > 0) || !(clipped->height > 0))
            continue;
        Part part{l.window.id, l.window.bounds, *clipped};
        if (std::find(out.begin(), out.end(), part) == out.end())
            out.push_back(part);
    }
    std::sort(out.begin(), out.end(), Part::precedes);
    return out;
}

bool OverlayTransitionGeometry::rebind(const std::vector<Lit>& lit) {
    if (owner) {
        const WindowRect o = owner->bounds;
        auto matches = [&](const WindowRect& b) {
            if (b == o || (boundOwnerBounds && b == *boundOwnerBounds))
                return true;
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

std::vector<Rect> transitionPieces(const std::optional<std::vector<Rect>>& pieces, const std::vector<Rect>& coveredFrames,
                                   const Rect& frame) {
    if (!isDrawableRect(frame))
        return {};
    auto coveredBy = [&](const std::vector<Rect>& rects) { return uncoveredPieces(uncoveredPieces(rects, frame), frame); };
    const std::vector<Rect> start = pieces ? coveredBy(*pieces) : std::vector<Rect>{frame};
    std::vector<Rect> kept;
    for (const Rect& s : start)
        for (const Rect& f : coveredFrames) {
            auto i = intersection(s, f);
            if (i && i->width > 0 && i->height > 0)
                kept.push_back(*i);
        }
    return coveredBy(kept);
}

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

std::function<void()> Overlay::runWindowTransition(WakeEffect requested, const std::optional<std::vector<Rect>>& givenPieces,
                                                   const std::optional<WindowInfo>& owner, bool darkening,
                                                   std::function<void()> completion, const Rect& frame, Seconds duration) {
    const bool gpu = gpuRendererAvailable();
    WakeEffect effect = requested;
    if (effect != WakeEffect::instant && !(effect == WakeEffect::fade && !gpu) && !makeEffectView)
        effect = WakeEffect::instant;

    if (owner) {
        for (const auto& t : std::vector(transitions)) {
            if (!t->geometry.owner || t->geometry.owner->id != owner->id)
                continue;
            t->cancel();
        }
    }
    const std::vector<Rect> pieces = transitionPieces(givenPieces, coveredFrames, frame);

    auto t = std::make_shared<OverlayTransition>();
    t->geometry = transitionGeometry(owner, darkening ? std::optional(transitionScene.lit) : std::nullopt, frame);
    t->completion = std::move(completion);
    auto panelList = std::make_shared<std::vector<PanelId>>();
    auto finished = std::make_shared<bool>(false);
    auto input = std::make_shared<OverlayEffectInput>();

    std::erase_if(transitionInputs, [](const auto& i) { return i->windows.empty(); });
    transitionInputs.push_back(input);
    if (darkening && isShown && effect != WakeEffect::instant)
        placeEffectInput(pieces, input);

    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<OverlayTransition> weakT = t;
    t->cleanup = [this, alive, weakT, input, finished, panelList, darkening] {
        const bool overlay = static_cast<bool>(alive.lock());
        if (overlay) {
            if (*finished) {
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
        auto self = weakT.lock();
        const auto panels = std::exchange(*panelList, {});
        if (overlay) {
            for (PanelId p : panels)
                std::erase(covers, p);
            if (self)
                std::erase(transitions, self);
        }
        for (PanelId p : panels)
            if (overlay)
                if (OverlayEffectView* view = effectView(p))
                    view->stop();
        if (overlay && *finished && darkening && isShown) {
            // A finished going-dark transition keeps its black a moment so no light flashes through.
            m_runLoop.postAfter(0.05, [this, alive, panels] {
                if (!alive.lock())
                    return;
                for (PanelId p : panels) {
                    m_panels.orderOut(p);
                    destroyLater(p);
                }
            });
        } else if (overlay) {
            for (PanelId p : panels) {
                m_panels.orderOut(p);
                destroyLater(p);
            }
        }
    };
    transitions.push_back(t);

    auto finish = [weakT] {
        auto self = weakT.lock();
        if (!self || !self->stop())
            return;
        self->complete();
    };
    std::function<void()> cancel = [weakT] {
        if (auto self = weakT.lock())
            self->cancel();
    };
    // The run loop keeps the transition alive until its last step ran.
    auto keepAlive = [t, finish] { finish(); };

    if (effect == WakeEffect::instant || pieces.empty()) {
        m_runLoop.post(keepAlive);
        return cancel;
    }

    if (effect == WakeEffect::fade && !gpu) {
        auto fadesLeft = std::make_shared<std::size_t>(pieces.size());
        for (const Rect& piece : pieces) {
            const PanelId panel = makeOverlayPanel("Nokto transition");
            m_panels.setIgnoresMouse(panel, true);
            m_panels.setLevel(panel, 100);
            m_panels.setAlpha(panel, darkening ? 0 : opacity);
            m_panels.setFrame(panel, piece);
            m_panels.orderFront(panel);
            covers.push_back(panel);
            panelList->push_back(panel);
            m_panels.animateAlpha(panel, darkening ? opacity : 0, duration, [this, alive, t, fadesLeft, finished, finish, panel] {
                if (--*fadesLeft == 0) {
                    *finished = true;
                    finish();
                }
                if (alive.lock())
                    std::erase(covers, panel);
            });
        }
        return cancel;
    }

    std::optional<std::vector<Rect>> keep = pieces;
    if (pieces.size() == 1 && pieces.front() == frame)
        keep.reset();
    const std::vector<Rect> outside = uncoveredPieces(pieces, frame);
    PanelId panel = 0;
    auto view = showTransitionEffect(effect, darkening ? EffectPhase::dark : EffectPhase::light, keep,
                                     [t, finished, finish] {
                                         *finished = true;
                                         finish();
                                     },
                                     frame, duration, panel);
    if (!view) {
        m_runLoop.post(keepAlive);
        return cancel;
    }
    if (owner) {
        std::weak_ptr<OverlayEffectView> weakView = view;
        const WindowInfo ownerWindow = *owner;
        t->onSceneUpdate = [this, alive, weakT, weakView, darkening, ownerWindow, outside, frame, input](const std::vector<Lit>& lit) {
            auto self = weakT.lock();
            auto v = weakView.lock();
            if (!alive.lock() || !self || !self->active || !v)
                return false;
            if (!self->geometry.rebind(lit))
                return false;
            std::vector<Rect> area;
            if (darkening) {
                std::vector<Rect> cutters = outside;
                for (const Lit& l : lit)
                    if (l.window.id != ownerWindow.id)
                        cutters.push_back(l.hole);
                for (const Lit& l : lit)
                    if (l.window.id == ownerWindow.id)
                        for (const Rect& r : uncoveredPieces(cutters, l.hole))
                            area.push_back(r);
            } else {
                std::vector<Rect> holes;
                for (const Lit& l : lit)
                    holes.push_back(l.hole);
                for (const Rect& piece : transitionPieces(holes, coveredFrames, frame))
                    for (const Rect& r : uncoveredPieces(outside, piece))
                        area.push_back(r);
            }
            const std::vector<Rect> next = transitionPieces(area, coveredFrames, frame);
            if (next.empty())
                return false;
            if (darkening && isShown)
                placeEffectInput(next, input);
            v->updateKeepRects(localRects(next, frame), {}, std::nullopt);
            return true;
        };
    }
    panelList->push_back(panel);
    if (!t->active) {
        m_panels.orderOut(panel);
        std::erase(covers, panel);
    }
    return cancel;
}

void Overlay::updateTransitionGeometry(const std::vector<Lit>& lit) {
    for (const auto& t : std::vector(transitions)) {
        bool changed = false;
        if (t->geometry.owner) {
            const WindowInfo& o = *t->geometry.owner;
            const WindowRect bound = t->geometry.boundOwnerBounds.value_or(o.bounds);
            changed = std::none_of(lit.begin(), lit.end(), [&](const Lit& l) {
                return l.window.id == o.id && l.window.pid == o.pid && l.window.bounds == bound;
            });
        }
        if (!changed) {
            auto parts = OverlayTransitionGeometry::parts(lit, t->geometry.frame);
            if (!t->geometry.initial) {
                t->geometry.initial = parts;
                continue;
            }
            if (parts == *t->geometry.initial)
                continue;
        }
        if (t->onSceneUpdate && t->onSceneUpdate(lit))
            continue;
        if (t->stop())
            m_runLoop.post([t] { t->complete(); });
    }
    transitionScene.lit = lit;
}

} // namespace nokto
