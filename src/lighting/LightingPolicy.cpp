/*
 * Decides whether a drag starts, continues, completes or drops its dwell; no state is kept here,
 * so the returned dwell has to come back in on the next call.
 */
#include "lighting/LightingPolicy.h"

#include <cmath>

namespace nokto::LightingPolicy {

DragTargetDecision decideDragTarget(const std::optional<DragTargetDwell>& dwell, std::optional<std::uint32_t> target,
                                    TargetState state, Dragging dragging, Point point, WallTime now,
                                    double pauseSeconds) {
    using Kind = DragTargetDecision::Kind;
    if (!target || state == TargetState::lit || dragging == Dragging::no)
        return {Kind::clear, {}, 0};
    if (pauseSeconds >= dragPauseSeconds && !dwell)
        return {Kind::clear, {}, 0};
    if (dwell && dwell->targetID == *target &&
        std::hypot(point.x - dwell->anchor.x, point.y - dwell->anchor.y) <= dragDwellRadius) {
        // A dwell begun at 10.0 reveals from 10.55 on.
        if (now >= dwell->since + dragDwellSeconds)
            return {Kind::reveal, {}, *target};
        // Keeps the first anchor, so slow drift adds up against the radius.
        return {Kind::wait, *dwell, 0};
    }
    // Another target, or a move past the radius, restarts the clock here.
    return {Kind::wait, DragTargetDwell{*target, point, now}, 0};
}

} // namespace nokto::LightingPolicy
