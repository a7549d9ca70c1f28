/*
 * Steps a damped spring through time by numerical integration, using the stiffness and damping
 * derived from its response and damping fraction.
 */
#include "ui/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nokto {

double Spring::stiffness() const {
    // A response of 0.18 s gives w of about 34.9 and a stiffness of about 1218.
    const double w = 2 * std::numbers::pi / std::max(response, 0.001);
    return w * w;
}

double Spring::damping() const { return 4 * std::numbers::pi * dampingFraction / std::max(response, 0.001); }

void SpringMotion::advance(double seconds) {
    const double k = m_spring.stiffness();
    const double c = m_spring.damping();
    constexpr double step = 1.0 / 1000;
    while (seconds > 0 && !isSettled()) {
        // The last step takes the remainder: 16.5 ms runs as sixteen steps of 1 ms and one of 0.5
        // ms.
        const double dt = std::min(step, seconds);
        // Semi-implicit Euler: stable for the stiff springs of small controls.
        m_velocity += (-k * (m_value - m_target) - c * m_velocity) * dt;
        m_value += m_velocity * dt;
        seconds -= dt;
    }
    if (isSettled())
        settle();
}

// Both tests are needed: a spring passing its target at speed is not at rest.
bool SpringMotion::isSettled() const { return std::abs(m_value - m_target) < 1e-4 && std::abs(m_velocity) < 1e-3; }

void SpringMotion::settle() {
    m_value = m_target;
    m_velocity = 0;
}

} // namespace nokto
