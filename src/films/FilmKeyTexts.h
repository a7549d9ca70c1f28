#pragma once

#include <string_view>

namespace nokto {

// The films name keys the way this desktop writes them: the pin shortcut's default chord and the key that
// switches windows.
inline constexpr std::string_view pinCaption = "Pin a window with Ctrl+Alt+Super+P";
inline constexpr std::string_view workSwitchCaption = "Alt-Tab to another: it lights, and the one before stays lit";
// The caps the pin film presses, left to right.
inline constexpr std::string_view pinKeyLabels[] = {"Ctrl", "Alt", "Super", "P"};

} // namespace nokto
