#pragma once

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Geometry.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>

namespace nokto {

// Slides another app's window to a new place through accessibility position writes, in small timed steps
// on an ease-in-out path, so a window glides rather than jumps. One move at a time; main thread only.
class WindowMover {
public:
    struct Services {
        Accessibility& accessibility;
        const Clock& clock;
        RunLoop& runLoop;
        const Screens& screens;
        const Defaults& defaults;
    };
    // The offset travelled from the start point so far.
    using StepHandler = std::function<void(double dx, double dy)>;
    using DoneHandler = std::function<void(bool success)>;

    explicit WindowMover(Services services) : m_services(services) {}
    ~WindowMover() { stop(); }
    WindowMover(const WindowMover&) = delete;
    WindowMover& operator=(const WindowMover&) = delete;

    // Stops any move in progress (without its completion) and starts this one.
    void move(AXElement window, StepHandler onStep, DoneHandler onDone, WindowPoint from, WindowPoint to,
              Seconds duration);
    // Ends any move at once, without calling its completion.
    void stop();
    bool busy() const { return m_busy; }

    // The steps a second a move towards `target` takes.
    double stepRate(WindowPoint target) const;

private:
    struct Move {
        AXElement window;
        StepHandler onStep;
        DoneHandler onDone;
        WindowPoint from, to;
        Seconds startedAt = 0;
        Seconds duration = 0;
    };

    void step();
    void stepOnce();
    void finish(bool success);
    void switchOffEnhancedInterface(AXElement window);
    void restoreEnhancedInterface();

    Services m_services;
    std::unique_ptr<Timer> m_timer;
    std::optional<Move> m_move;
    AXElement m_enhancedApp; // the app whose enhanced interface was switched off for the move
    std::uint64_t m_generation = 0; // counts moves, so a step can tell its move was replaced
    bool m_busy = false;
    bool m_stepping = false; // inside the step timer's callback
};

// The point at progress `t` (0 to 1) of an ease-in-out path, rounded to whole points; the target at 1.
WindowPoint easedPosition(WindowPoint from, WindowPoint to, double t);

} // namespace nokto
