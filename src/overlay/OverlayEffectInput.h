#pragma once

#include "platform/Panels.h"

#include <set>
#include <vector>

namespace nokto {

// Nearly invisible clickable windows laid over the black while an effect draws, so a click on the black
// keeps its meaning. Windows waiting for a pending click's mouse-up stay until it is resolved.
struct OverlayEffectInput {
    std::vector<PanelId> windows;  // placed by the last placing, then those waiting to be retired
    std::set<PanelId> retiring;    // retirement asked for; waits for the end of a pending click
};

} // namespace nokto
