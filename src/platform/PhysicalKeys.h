#pragma once

#include <cstdint>
#include <optional>

namespace nokto {

// The shortcut key space (0 to 127, one number per physical key, whatever the layout types on it) and the
// Linux input layer's scan codes of the same keys. X key codes are these scan codes plus 8.
std::optional<std::uint16_t> scanCodeForKey(std::uint16_t keyCode);
std::optional<std::uint16_t> keyForScanCode(std::uint16_t scanCode);

} // namespace nokto
