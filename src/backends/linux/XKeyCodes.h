#pragma once

#include <cstdint>
#include <optional>

namespace nokto {

// Maps X key symbols to the key numbering of platform/Input.h and back. Keys the program has no number
// for map to KeyCode::unknown.
std::uint16_t keyCodeForKeysym(std::uint32_t keysym);
std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode);

// Whether the key symbol is one of the modifier keys (shift, control, alt, super and their kin).
bool isModifierKeysym(std::uint32_t keysym);

} // namespace nokto
