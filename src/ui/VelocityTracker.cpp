/*
 * Keeps the recent points of a drag; the oldest and newest of them give its velocity, and that
 * velocity gives its resting point.
 */
#include "ui/VelocityTracker.h"

#include <cmath>

namespace nokto {

namespace {
constexpr Seconds window = 0.1;
}

void VelocityTracker::add(QPointF at, Seconds time) {
    m_samples.push_back({at, time});
    // Two samples stay however old they are, since a velocity needs a pair.
    while (m_samples.size() > 2 && time - m_samples.front().time > window)
        m_samples.pop_front();
}

QPointF VelocityTracker::velocity() const {
    if (m_samples.size() < 2)
        return {};
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const Seconds dt = last.time - first.time;
    return dt > 0 ? (last.at - first.at) / dt : QPointF();
}

QPointF VelocityTracker::predictedEnd(double rate) const {
    if (m_samples.empty())
        return {};
    // The distance a velocity covers while decaying by `rate` each millisecond: v / 1000 * rate / (1 - rate).
    const double travel = rate / (1000 * (1 - rate));
    // At rate 0.998 `travel` is 0.499, so 1000 points per second add 499 points.
    return m_samples.back().at + velocity() * travel;
}

} // namespace nokto
