/*
 * Glides a window by writing points of a path that is computed from elapsed clock time. move()
 * ends any earlier move, turns off the owning app's enhanced interface, records the path and
 * starts a repeating timer. Each tick goes through step() to stepOnce(), which writes one position
 * and reports the offset, until time is up or a write fails; finish() then stops the move and
 * calls the completion. Ending a move in any way passes through stop(), which also gives the app
 * its enhanced interface back.
 */
#include "video/WindowMover.h"

#include "common/SettingsTable.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr Seconds moverMessagingTimeout = 0.25;

double maximumRate(const ScreenInfo& screen) {
    double rate = screen.refreshRate;
    for (double r : screen.refreshRates)
        rate = std::max(rate, r);
    return rate;
}

} // namespace

WindowPoint easedPosition(WindowPoint from, WindowPoint to, double t) {
    if (t >= 1)
        return to;
    // Cubic ease: t of 0.25, 0.5 and 0.75 gives e of 0.0625, 0.5 and 0.9375, so a 100 pt path
    // stands at 6, 50 and 94.
    const double e = t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2;
    // std::round rounds half away from zero, as the path's points must.
    return {from.x + std::round((to.x - from.x) * e), from.y + std::round((to.y - from.y) * e)};
}

double WindowMover::stepRate(WindowPoint target) const {
    const std::vector<ScreenInfo> screens = m_services.screens.screens();
    double screenRate = 60;
    if (!screens.empty()) {
        const double firstHeight = screens.front().frame.height;
        // The target is a top-left corner in top-down coordinates while screen frames count
        // upwards. One point inside the corner avoids the edge shared by two screens: target (0,
        // 0) with a first height of 900 probes (1, 899).
        const Point probe{target.x + 1, firstHeight - (target.y + 1)};
        std::optional<double> holding;
        double largest = 0;
        for (const ScreenInfo& s : screens) {
            largest = std::max(largest, maximumRate(s));
            if (!holding && s.frame.contains(probe))
                holding = maximumRate(s);
        }
        // A target outside all the screens takes the fastest screen's rate.
        screenRate = holding.value_or(largest);
    }
    if (screenRate < 24)
        return 30;
    const int setting = settings::frameRate.read(m_services.defaults);
    if (setting < 0)
        return std::max(screenRate, 30.0);
    if (setting == 0)
        return 30;
    // The setting can lower the screen's rate but not raise it, and 30 is the floor: on a 60 Hz
    // screen, 120 gives 60 and 10 gives 30.
    return std::max(std::min(double(setting), screenRate), 30.0);
}

void WindowMover::move(AXElement window, StepHandler onStep, DoneHandler onDone, WindowPoint from, WindowPoint to,
                       Seconds duration) {
    stop();
    ++m_generation;
    m_busy = true;
    // Must follow stop(), which would otherwise switch this app's enhanced interface straight back
    // on.
    switchOffEnhancedInterface(window);
    m_move = Move{window, std::move(onStep), std::move(onDone), from, to, m_services.clock.uptime(),
                  std::max(duration, 0.001)};
    const double rate = stepRate(to);
    m_timer = m_services.runLoop.makeTimer(1.0 / rate, TimerRepeat::repeating, 0, [this] { step(); });
}

void WindowMover::stop() {
    if (m_timer) {
        m_timer->invalidate();
        // A move that ends inside its own timer's callback lets the handle go once that call has returned.
        if (m_stepping)
            m_services.runLoop.post([retired = std::shared_ptr<Timer>(std::move(m_timer))] {});
        m_timer.reset();
    }
    m_move.reset();
    restoreEnhancedInterface();
    m_busy = false;
}

void WindowMover::step() {
    if (!m_move)
        return;
    m_stepping = true;
    stepOnce();
    m_stepping = false;
}

void WindowMover::stepOnce() {
    const Move& move = *m_move;
    // Progress follows the clock, not a count of ticks, so a late tick skips ahead and the move
    // still ends on time. The division relies on move() keeping the duration at 0.001 or more.
    const double t = std::clamp((m_services.clock.uptime() - move.startedAt) / move.duration, 0.0, 1.0);
    const WindowPoint point = easedPosition(move.from, move.to, t);
    const bool written = m_services.accessibility.writeAttribute(move.window, "AXPosition", point,
                                                                 moverMessagingTimeout) == AXStatus::ok;
    const std::uint64_t generation = m_generation;
    // A copy: the handler may stop the move, which drops the move's own.
    const StepHandler onStep = move.onStep;
    if (onStep)
        onStep(point.x - move.from.x, point.y - move.from.y);
    if (generation != m_generation || !m_move)
        return; // the step's handler stopped this move or started another
    if (!written || t >= 1)
        finish(written);
}

void WindowMover::finish(bool success) {
    // Taken out before stop() drops the move, and called last, so the completion finds the mover
    // idle and may start another move.
    DoneHandler done = m_move ? std::move(m_move->onDone) : DoneHandler{};
    stop();
    if (done)
        done(success);
}

// Apps with an enhanced interface animate their own windows, which fights the steps: it is off for the move.
void WindowMover::switchOffEnhancedInterface(AXElement window) {
    Accessibility& ax = m_services.accessibility;
    const AXRead parent = ax.readAttributes(window, {"AXParent"}, moverMessagingTimeout);
    if (parent.status != AXStatus::ok || parent.values.empty())
        return;
    const auto* app = std::get_if<AXElement>(&parent.values[0]);
    if (!app || !*app)
        return;
    const AXRead enhanced = ax.readAttributes(*app, {"AXEnhancedUserInterface"}, moverMessagingTimeout);
    if (enhanced.status != AXStatus::ok || enhanced.values.empty())
        return;
    const auto* on = std::get_if<bool>(&enhanced.values[0]);
    if (!on || !*on)
        return;
    ax.writeAttribute(*app, "AXEnhancedUserInterface", false, moverMessagingTimeout);
    // Remembered only when the flag was on, so restoring leaves alone an app that had it off.
    m_enhancedApp = *app;
}

void WindowMover::restoreEnhancedInterface() {
    if (!m_enhancedApp)
        return;
    m_services.accessibility.writeAttribute(m_enhancedApp, "AXEnhancedUserInterface", true, moverMessagingTimeout);
    m_enhancedApp = {};
}

} // namespace nokto
