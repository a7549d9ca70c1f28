#pragma once

#include "common/WindowInfo.h"

#include <optional>
#include <string>

namespace nokto {

// The window to keep lit and why ("none" when no window).
struct KeptChoice {
    std::optional<WindowInfo> window;
    std::string reason = "none";
};

} // namespace nokto
