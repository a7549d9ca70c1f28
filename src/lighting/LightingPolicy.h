#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace nokto {

// The dwell of a drag over a dark window: a drag that rests on a window lights (or reveals) it.
namespace LightingPolicy {

// The window being dwelt on, where the pointer was when the dwell began (screen coordinates) and when.
struct DragTargetDwell {
    std::uint32_t targetID = 0;
    Point anchor;
    WallTime since = 0;
    friend bool operator==(const DragTargetDwell&, const DragTargetDwell&) = default;
};

// What to do about the dwell now.
struct DragTargetDecision {
    enum class Kind { wait, reveal, clear };
    Kind kind = Kind::clear;
    DragTargetDwell dwell;      // for wait
    std::uint32_t target = 0;   // for reveal
    friend bool operator==(const DragTargetDecision&, const DragTargetDecision&) = default;
};

inline constexpr double dragDwellRadius = 18;     // pt the pointer may wobble
inline constexpr double dragDwellSeconds = 0.55;  // rest needed before the target lights
inline constexpr double dragPauseSeconds = 0.4;   // a drag resting this long starts no new dwell

// Whether the target is dark, or already lit or revealed.
enum class TargetState { dark, lit };
// Whether the drag is still going.
enum class Dragging { no, yes };

DragTargetDecision decideDragTarget(const std::optional<DragTargetDwell>& dwell, std::optional<std::uint32_t> target,
                                    TargetState state, Dragging dragging, Point point, WallTime now,
                                    double pauseSeconds);

} // namespace LightingPolicy

} // namespace nokto
