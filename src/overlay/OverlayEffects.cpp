// Going-dark and wake effect panels: one panel per screen carries the effect view, a watchdog ends an
// effect whose display never reports its end, and panels are put back to plain black afterwards.
#include "overlay/Overlay.h"

#include "common/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nokto {

namespace {

std::string formatSeconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Cuts fractions off instead of rounding: 1512.8 by 982.5 reads 1512x982.
std::string wholeSize(double width, double height) {
    return std::to_string(static_cast<long long>(std::trunc(width))) + "x" +
           std::to_string(static_cast<long long>(std::trunc(height)));
}

} // namespace

// The panel is set up but not ordered in here; prepareWakePanels does that itself for the panels
// it keeps ready.
PanelId Overlay::makeEffectPanel(const Rect& frame) {
    const PanelId panel = makeOverlayPanel("Nokto effect");
    // Transparent: the effect view draws everything; clicks go to the input windows.
    m_panels.setBackground(panel, Color::clear());
    m_panels.setIgnoresMouse(panel, true);
    m_panels.setLevel(panel, 100);
    m_panels.setAlpha(panel, opacity);
    m_panels.setFrame(panel, frame);
    return panel;
}

// Can be called repeatedly: a prepared panel whose frame still matches its display is kept, and
// one that no longer fits is replaced. A display without a frame loses its panel and gets no new
// one.
void Overlay::prepareWakePanels() {
    // Only where a wake draws on effect panels (a renderer that can show its frames), once the black rests.
    if (!isShown || !screenBlackSettled || hidingFX || !makeEffectView || !gpuRendererAvailable())
        return;
    const std::vector<ScreenInfo> screens = m_screens.screens();
    for (const auto& [display, list] : bands) {
        const std::optional<Rect> frame = displayFrame(display, screens);
        const auto prepared = preparedWakePanels.find(display);
        if (prepared != preparedWakePanels.end()) {
            if (frame && m_panels.frame(prepared->second) == *frame)
                continue;
            // The window number is read while the panel still exists, so this comes before the
            // panel is let go.
            forgetEffectWindow(m_panels.windowNumber(prepared->second));
            m_panels.orderOut(prepared->second);
            destroyLater(prepared->second);
            preparedWakePanels.erase(prepared);
        }
        if (!frame)
            continue;
        const PanelId panel = makeEffectPanel(*frame);
        // An empty shape: mapped and kept in its place above the black, it shows nothing and takes no clicks.
        m_panels.setShape(panel, PanelShape{});
        m_panels.orderFront(panel);
        prepareEffectWindow(m_panels.windowNumber(panel));
        preparedWakePanels[display] = panel;
    }
}

// Hands the panel over to the caller. Removing it from the map matters, because
// dropPreparedWakePanels would otherwise destroy a panel that an effect is using. The frames must
// be exactly equal.
std::optional<PanelId> Overlay::takePreparedWakePanel(const Rect& frame) {
    for (auto it = preparedWakePanels.begin(); it != preparedWakePanels.end(); ++it) {
        if (!(m_panels.frame(it->second) == frame))
            continue;
        const PanelId panel = it->second;
        preparedWakePanels.erase(it);
        m_panels.setAlpha(panel, opacity);
        return panel;
    }
    return std::nullopt;
}

void Overlay::dropPreparedWakePanels() {
    // Empties the map before the loop, so a call made from inside it would find nothing to release
    // twice.
    for (const auto& [display, panel] : std::exchange(preparedWakePanels, {})) {
        forgetEffectWindow(m_panels.windowNumber(panel));
        m_panels.orderOut(panel);
        destroyLater(panel);
    }
}

// Uses the active click if there is one, else the pointer, and flips y to count from the top. In a
// frame of 1000 by 800 at the origin, a point at (100, 700) becomes (100, 100). A point outside
// the frame gives the centre.
Point Overlay::wakePointFor(const Rect& frame) const {
    const Point p = activeClickPoint.value_or(m_input.pointerLocation());
    if (frame.contains(p))
        return {p.x - frame.minX(), frame.maxY() - p.y};
    return {frame.width / 2, frame.height / 2};
}

// Picks the screen that overlaps the frame most, and reports its scale through `scale`. If none
// intersects, the screen containing the frame's midpoint is taken; if that fails too, both results
// are empty.
std::optional<ScreenInfo> Overlay::screenForFrame(const Rect& frame, std::optional<double>& scale) const {
    const std::vector<ScreenInfo> screens = m_screens.screens();
    auto overlapArea = [&](const ScreenInfo& s) {
        const double w = std::max(0.0, std::min(s.frame.maxX(), frame.maxX()) - std::max(s.frame.minX(), frame.minX()));
        const double h = std::max(0.0, std::min(s.frame.maxY(), frame.maxY()) - std::max(s.frame.minY(), frame.minY()));
        return w * h;
    };
    // Takes the last listed rate as the highest, so `refreshRates` has to be in ascending order.
    auto maxRate = [](const ScreenInfo& s) {
        return s.refreshRates.empty() ? s.refreshRate : std::max(s.refreshRate, s.refreshRates.back());
    };
    const ScreenInfo* best = nullptr;
    for (const ScreenInfo& s : screens) {
        if (!s.frame.intersects(frame))
            continue;
        if (!best) {
            best = &s;
            continue;
        }
        const double a = overlapArea(*best);
        const double b = overlapArea(s);
        // Areas within 1 of each other count as equal, and the higher refresh rate then decides.
        // On equal rates the earlier screen stays.
        if (std::fabs(a - b) <= 1) {
            if (maxRate(s) > maxRate(*best))
                best = &s;
        } else if (b > a) {
            best = &s;
        }
    }
    if (!best) {
        const Point mid{frame.midX(), frame.midY()};
        for (const ScreenInfo& s : screens)
            if (s.frame.contains(mid)) {
                best = &s;
                break;
            }
    }
    if (!best) {
        scale.reset();
        return std::nullopt;
    }
    scale = best->scale;
    return *best;
}

// Starts the view and arms a watchdog for it. Whichever ends first sets the shared `finished` flag
// and runs the completion. An effect cleared in between runs neither, as its view is stopped and
// its panel is no longer listed.
void Overlay::armEffectEnd(PanelId panel, const std::shared_ptr<OverlayEffectView>& view, WakeEffect effect,
                           EffectPhase phase, const Rect& frame, Seconds duration, Seconds startTime,
                           std::function<void()> completion) {
    const Seconds measureStart = m_clock.uptime();
    std::string prefix = "effect " + std::string(rawValue(effect)) + " " + (phase == EffectPhase::dark ? "dark" : "light") +
                         " " + wholeSize(frame.width, frame.height);
    if (auto pixels = view->surfacePixelSize())
        prefix += " (drawn at " + wholeSize(pixels->width, pixels->height) + " px)";
    auto finished = std::make_shared<bool>(false);
    auto done = std::make_shared<std::function<void()>>(std::move(completion));
    // The view stores the done action, so a strong pointer captured in that action would keep the
    // view alive through itself.
    std::weak_ptr<OverlayEffectView> weakView = view;
    std::weak_ptr<bool> alive = m_alive;

    view->run(
        [this, finished, done, weakView, prefix, measureStart, duration, alive] {
            *finished = true;
            // Just the log line needs the overlay, for its clock, and is left out once the overlay
            // is gone; the completion still runs.
            if (auto v = weakView.lock(); v && alive.lock())
                logLine(prefix + ": " + std::to_string(v->framesCount()) + " frames in " +
                        formatSeconds(m_clock.uptime() - measureStart) + " s (planned " + formatSeconds(duration) +
                        v->statsText() + ")");
            (*done)();
        },
        startTime);

    // An effect planned for 0.8 s is given up 1.8 s after arming.
    m_runLoop.postAfter(duration + 1.0, [this, alive, finished, done, weakView, panel, prefix, duration] {
        // `alive` has to be tested first, since owns and the lists below belong to the overlay.
        if (!alive.lock() || *finished || !owns(panel))
            return;
        const bool listed = std::find(fx.begin(), fx.end(), panel) != fx.end() ||
                            std::find(covers.begin(), covers.end(), panel) != covers.end();
        if (!listed)
            return;
        *finished = true;
        // Stopping drops the view's done action, so a late end cannot run the completion a second
        // time.
        if (auto v = weakView.lock())
            v->stop();
        m_panels.orderOut(panel);
        std::erase(fx, panel);
        std::erase(covers, panel);
        destroyLater(panel);
        logLine(prefix + ": watchdog cleared (no end from the display after " + formatSeconds(duration + 1) + " s)");
        (*done)();
    });
}

// Serves both phases, but just the light phase looks for a prepared panel. An empty result means
// no effect was started, and `completion` was not called, so the caller has to carry on by itself.
std::optional<Overlay::EffectPanel> Overlay::showDarkEffect(WakeEffect effect, EffectPhase phase,
                                                            const std::optional<std::vector<Rect>>& keepRects,
                                                            const std::vector<OverlayCornerSpandrel>& spandrels,
                                                            std::function<void()> completion, const Rect& screenFrame,
                                                            Seconds duration, const Rect& gpuKeepRect, Seconds startTime) {
    if (!makeEffectView)
        return std::nullopt;
    const std::optional<PanelId> prepared =
        phase == EffectPhase::light ? takePreparedWakePanel(screenFrame) : std::nullopt;
    const PanelId panel = prepared ? *prepared : makeEffectPanel(screenFrame);
    OverlayEffectRequest request = effectRequest(panel, effect, phase, keepRects, screenFrame, duration);
    request.spandrels = localSpandrels(spandrels, screenFrame);
    request.area = EffectArea::screen;
    request.cornerRadius = 0;
    request.gpuKeepRect = gpuKeepRect;
    // Read before openEffectView, which destroys the panel when no view can be made.
    const std::uint32_t window = m_panels.windowNumber(panel);
    auto view = openEffectView(request);
    // A prepared panel whose effect draws no GPU frames lets go of what was made ready for them.
    if (prepared && !(view && view->surfacePixelSize()))
        forgetEffectWindow(window);
    if (!view)
        return std::nullopt;
    // Must be listed by the time the watchdog fires, as it ignores panels found in neither `fx`
    // nor `covers`.
    fx.push_back(panel);
    armEffectEnd(panel, view, effect, phase, screenFrame, duration, startTime, std::move(completion));
    return EffectPanel{view, panel};
}

// Fills what follows from the frame alone. Corner pieces, the GPU kept rectangle and the corner
// radius keep their defaults, for the caller to set.
OverlayEffectRequest Overlay::effectRequest(PanelId panel, WakeEffect effect, EffectPhase phase,
                                            const std::optional<std::vector<Rect>>& keepRects, const Rect& frame,
                                            Seconds duration) const {
    OverlayEffectRequest request;
    request.panel = panel;
    request.effect = effect;
    request.phase = phase;
    // No list and an empty list differ: without a list the effect covers the whole view, so the
    // field stays unset.
    if (keepRects)
        request.keepRects = localRects(*keepRects, frame);
    request.targetScreen = screenForFrame(frame, request.scale);
    request.bounds = {0, 0, frame.width, frame.height};
    request.duration = duration;
    request.wakePoint = wakePointFor(frame);
    return request;
}

// On failure the panel is destroyed at once together with its content record, and the caller must
// not use its id again.
std::shared_ptr<OverlayEffectView> Overlay::openEffectView(const OverlayEffectRequest& request) {
    auto view = makeEffectView(request);
    if (!view) {
        m_panels.destroy(request.panel);
        m_content.erase(request.panel);
        return nullptr;
    }
    m_content[request.panel].effect = view;
    return view;
}

// Ends all effects without running their completions. With `keepInput`, input windows wait for a
// pending click; without it the lists are emptied first.
void Overlay::clearFX(bool keepInput) {
    // With the token gone, a late settleScreenInput for this effect returns early.
    screenInputToken.reset();
    // This copy is what still names the windows to retire after the lists are cleared.
    std::vector<PanelId> windows = screenInput->windows;
    if (!keepInput) {
        screenInput->windows.clear();
        screenInput->retiring.clear();
    }
    retireEffectWindows(windows, keepInput, screenInput);
    for (PanelId panel : std::exchange(fx, {})) {
        if (OverlayEffectView* view = effectView(panel))
            view->stop();
        m_panels.orderOut(panel);
        destroyLater(panel);
    }
    darkClips.clear();
    darkSpandrels.clear();
}

// Puts a panel back to resting black after an effect. A spent band is replaced along with every
// other band of its display; any other panel is repaired in place.
void Overlay::applyDissolve(PanelId panel) {
    auto it = m_content.find(panel);
    if (it == m_content.end() || it->second.effect)
        return; // effect panels are not restored; panels already let go are left alone

    // Erasing also takes the mark away, so a second call for this panel would not rebuild again.
    if (spentCanvases.erase(panel)) {
        // A band used up by a fade-out: the display gets fresh bands with the same black.
        std::optional<std::uint32_t> display;
        for (const auto& [d, list] : bands)
            if (std::find(list.begin(), list.end(), panel) != list.end())
                display = d;
        // A copy, since the display's list is cleared below while these panels are still needed. A
        // spent panel that belongs to no display is simply taken down.
        const std::vector<PanelId> old = display ? bands[*display] : std::vector<PanelId>{panel};

        // The mask holds its rectangles relative to the panel, so the panel's origin is added to
        // get screen coordinates.
        auto screenRects = [&](PanelId p) {
            std::vector<Rect> out;
            if (const OverlayMaskView* mask = maskView(p)) {
                const Rect f = m_panels.frame(p);
                for (const Rect& r : mask->rects())
                    out.push_back(r.offsetBy(f.minX(), f.minY()));
            }
            return out;
        };
        const std::vector<Rect> firstRects = screenRects(old.front());
        std::vector<OverlayCornerSpandrel> firstSpandrels;
        if (const OverlayMaskView* mask = maskView(old.front())) {
            const Rect f = m_panels.frame(old.front());
            for (const auto& s : mask->spandrels())
                firstSpandrels.push_back(s.offsetBy(f.minX(), f.minY()));
        }
        const std::optional<std::vector<Rect>> secondRects =
            old.size() > 1 ? std::optional(screenRects(old[1])) : std::nullopt;

        bool anyVisible = false;
        for (PanelId p : old) {
            spentCanvases.erase(p);
            maskPresses.erase(p);
            maskPressCallbacks.erase(p);
            // A press begun on the old band could not be finished on its replacement, so it is
            // cancelled.
            if (BlackView* view = blackView(p))
                view->cancelPendingClick();
            anyVisible = anyVisible || m_panels.isVisible(p);
        }
        if (display) {
            bands[*display].clear();
            // With the overlay hidden or no old band visible, the display is left with an empty
            // list.
            if (isShown && anyVisible) {
                addBand(*display, firstRects, firstSpandrels, m_panels.level(old.front()), m_panels.frame(old.front()));
                std::vector<Rect> all = firstRects;
                if (secondRects) {
                    updateBand(std::nullopt, *display, *secondRects, m_panels.level(old[1]), m_panels.frame(old[1]));
                    all.insert(all.end(), secondRects->begin(), secondRects->end());
                }
                bandRects[*display] = all;
                // While a going-dark effect runs, the new bands stay fully transparent, so they do
                // not show black ahead of the effect.
                if (darkRunning())
                    for (PanelId p : bands[*display])
                        m_panels.setAlpha(p, 0);
            }
        }
        // The old bands go out after the new ones are made, so the display's black is not taken
        // away before its replacement exists.
        for (PanelId p : old) {
            if (m_panels.isVisible(p))
                m_panels.orderOut(p);
            destroyLater(p);
        }
        return;
    }

    if (OverlayMaskView* mask = maskView(panel)) {
        // Suppression is lifted before rendering, so that this render is not held back.
        if (mask->renderingSuppressed)
            mask->renderingSuppressed = false;
        mask->render();
    } else {
        m_panels.setShape(panel, std::nullopt);
        m_panels.setBackground(panel, Color::black());
    }
    const double alpha = darkRunning() ? 0 : opacity;
    if (m_panels.alpha(panel) != alpha)
        m_panels.setAlpha(panel, alpha);
    // Bands keep their own mouse setting; of the remaining panels, backings let clicks through and
    // the others take them.
    if (isBandWindow(panel))
        return;
    m_panels.setIgnoresMouse(panel, std::find(backings.begin(), backings.end(), panel) != backings.end());
}

} // namespace nokto
