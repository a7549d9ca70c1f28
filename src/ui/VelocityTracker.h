#pragma once

#include "platform/Clock.h"

#include <QPointF>

#include <deque>

namespace nokto {

// The velocity of a drag from its last samples, and where it would come to rest if let go and slowed by
// friction, as the declarative frameworks predict a drag's end.
class VelocityTracker {
public:
    void add(QPointF at, Seconds time);
    void reset() { m_samples.clear(); }
    // Points per second over the last 0.1 s of samples.
    QPointF velocity() const;
    // The last point moved on by the velocity with a deceleration rate per millisecond (0.998 normal).
    QPointF predictedEnd(double decelerationRate = 0.998) const;

private:
    struct Sample {
        QPointF at;
        Seconds time;
    };
    std::deque<Sample> m_samples;
};

} // namespace nokto
