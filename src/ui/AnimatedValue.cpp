/*
 * Works out a moving number from the time the caller passes in, with no timer of its own. set()
 * records the start, the target and the kind of movement; value() then interpolates along a timing
 * curve or steps the spring forward to that time.
 */
#include "ui/AnimatedValue.h"

#include <algorithm>

namespace nokto {

void AnimatedValue::set(double target, const Animation& animation, Seconds now, bool reduceMotion) {
    if (target == m_target)
        return;
    if (reduceMotion || std::holds_alternative<std::monostate>(animation)) {
        jump(target);
        return;
    }
    // Read before any field changes, so a new target in mid-movement starts from the present
    // position without a jump.
    const double current = value(now);
    if (const Spring* spring = std::get_if<Spring>(&animation)) {
        // A spring already moving keeps its velocity.
        if (!m_spring)
            m_spring.emplace(*spring, current);
        m_spring->retarget(target);
        m_springTime = now;
    } else {
        m_spring.reset();
    }
    m_from = current;
    m_target = target;
    m_start = now;
    m_animation = animation;
}

void AnimatedValue::jump(double target) {
    m_from = m_target = target;
    m_animation = std::monostate{};
    m_spring.reset();
}

double AnimatedValue::value(Seconds now) const {
    if (m_spring) {
        // The spring is stepped by the time since the last reading; an equal or earlier time
        // returns the position already reached.
        if (now > m_springTime) {
            m_spring->advance(now - m_springTime);
            m_springTime = now;
        }
        return m_spring->value();
    }
    if (const TimingCurve* curve = std::get_if<TimingCurve>(&m_animation)) {
        if (curve->duration <= 0)
            return m_target;
        const double t = std::clamp((now - m_start) / curve->duration, 0.0, 1.0);
        return m_from + (m_target - m_from) * curve->curve.valueForProgress(t);
    }
    return m_target;
}

bool AnimatedValue::isAnimating(Seconds now) const {
    if (m_spring) {
        // Brings the spring up to now, as its settled state is as old as its last step.
        value(now);
        return !m_spring->isSettled();
    }
    if (const TimingCurve* curve = std::get_if<TimingCurve>(&m_animation))
        return now - m_start < curve->duration - 1e-9; // a float's rounding does not keep it running
    return false;
}

} // namespace nokto
