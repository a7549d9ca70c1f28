#pragma once

#include <cstdint>
#include <optional>

namespace nokto {

// The status menu's share of the controller's state. Main thread only.
struct StatusState {
    // The frontmost app other than this program, as last seen.
    std::optional<std::int32_t> lastFrontApp;
};

} // namespace nokto
