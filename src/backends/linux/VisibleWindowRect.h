#pragma once

#include "backends/linux/XConnection.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// The properties that make a client's rectangle into the window as the user sees it.
inline constexpr const char* windowManagerFrameProperty = "_NET_FRAME_EXTENTS";
inline constexpr const char* clientShadowProperty = "_GTK_FRAME_EXTENTS";

// A client's rectangle grown by its window manager's frame (title bar and borders, `_NET_FRAME_EXTENTS`)
// and shrunk by the shadow a client drawing its own decorations keeps around them (`_GTK_FRAME_EXTENTS`):
// the window as the user sees it. Each list is left, right, top, bottom; a list that is missing or short
// counts as none. The rectangle never shrinks below one pixel.
RootRect visibleWindowRect(const RootRect& client, const std::optional<std::vector<std::uint32_t>>& frameExtents,
                           const std::optional<std::vector<std::uint32_t>>& shadowExtents);

} // namespace nokto
