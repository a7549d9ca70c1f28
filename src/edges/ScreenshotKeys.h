#pragma once

#include "platform/Input.h"

#include <cstdint>

namespace nokto {

// The Print key, in the place of F13 on the extended keyboards.
inline constexpr std::uint16_t printScreenKeyCode = 105;

// A screenshot chord: Command and Shift held (others allowed) with 3, 4, 5 or 6, or the Print key with any
// modifiers.
inline bool isScreenshotChord(std::uint16_t code, std::uint32_t modifiers) {
    if (code == printScreenKeyCode)
        return true;
    return (modifiers & modifierShift) && (modifiers & modifierCommand) && code >= KeyCode::digit3 &&
           code <= KeyCode::digit5;
}

// The launcher shortcut: Space with Command alone among Shift, Control, Option and Command.
inline bool isCommandSpace(std::uint16_t code, std::uint32_t modifiers) {
    constexpr std::uint32_t held = modifierShift | modifierControl | modifierOption | modifierCommand;
    return code == KeyCode::space && (modifiers & held) == modifierCommand;
}

} // namespace nokto
