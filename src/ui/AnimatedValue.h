#pragma once

#include "platform/Clock.h"
#include "ui/NightPalette.h"
#include "ui/Spring.h"

#include <optional>
#include <variant>

namespace nokto {

// How a change of value moves: at once, along a timing curve, or on a spring.
using Animation = std::variant<std::monostate, TimingCurve, Spring>;

// A number that moves to each new target over time read from the animation clock, so any frame can be drawn
// by moving the clock. Under Reduce Motion every change lands at once.
class AnimatedValue {
public:
    explicit AnimatedValue(double value = 0) : m_from(value), m_target(value) {}

    // Starts moving to `target` at time `now`; the same target again changes nothing.
    void set(double target, const Animation& animation, Seconds now, bool reduceMotion);
    // Lands on `target` at once.
    void jump(double target);

    double value(Seconds now) const;
    double target() const { return m_target; }
    bool isAnimating(Seconds now) const;

private:
    double m_from;
    double m_target;
    Seconds m_start = 0;
    Animation m_animation;
    mutable std::optional<SpringMotion> m_spring;
    mutable Seconds m_springTime = 0;
};

} // namespace nokto
