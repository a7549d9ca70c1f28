#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace nokto {

// The hub's state for Follow the mouse that no other subsystem keeps: the last click on a lit hole, and the
// window-drag bookkeeping of the geometry pulses.
struct FollowState {
    WallTime lastVideoControlClickAt = distantPast;
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow; // window number, process id

    int windowDragSession = -1; // the black-out the drag state below was built for
    std::map<std::uint32_t, WindowRect> windowDragStartBounds;
    std::map<std::uint32_t, WindowRect> windowDragLastBounds;
    std::optional<WallTime> mouseButtonHeldSince;
};

} // namespace nokto
