#pragma once

namespace nokto {

// A damped spring described as the declarative frameworks do: the response (the period of the undamped
// spring, in seconds) and the damping fraction (1 settles without overshoot, below 1 bounces).
struct Spring {
    double response = 0.55;
    double dampingFraction = 0.825;

    double stiffness() const;
    double damping() const;
};

// The moving state of a spring: where it is, how fast it goes, where it is pulled to. Retargeting keeps the
// position and the velocity, so a change in mid-flight never jumps.
class SpringMotion {
public:
    SpringMotion(Spring spring, double value) : m_spring(spring), m_value(value), m_target(value) {}

    void retarget(double target) { m_target = target; }
    // Moves the state on by `seconds` (fixed small steps, stable for any frame length).
    void advance(double seconds);
    double value() const { return m_value; }
    double velocity() const { return m_velocity; }
    double target() const { return m_target; }
    // Close enough to its target, and slow enough, to count as still.
    bool isSettled() const;
    void settle();

private:
    Spring m_spring;
    double m_value;
    double m_velocity = 0;
    double m_target;
};

} // namespace nokto
