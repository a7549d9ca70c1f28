#pragma once

#include "platform/StatusBarItem.h"

#include <cstddef>
#include <string>

namespace nokto {

// What the status icon shows: its face, the image's accessible description and the tool tip.
struct StatusIconLook {
    StatusIconFace face = StatusIconFace::active;
    std::string description;
    std::string toolTip;

    static StatusIconLook of(bool trusted, bool enabled, std::size_t pinnedCount);
};

} // namespace nokto
