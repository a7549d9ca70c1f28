#include "backends/linux/XKeyCodes.h"

#include "platform/Input.h"

#include <utility>

namespace nokto {

namespace {

// Key symbols (X11 keysymdef values) and the numbers the logic's tables use for the same keys. Letters are
// listed lower-case; an upper-case symbol is folded before the lookup.
constexpr std::pair<std::uint32_t, std::uint16_t> table[] = {
    {'a', 0},     {'s', 1},     {'d', 2},     {'f', 3},     {'h', 4},     {'g', 5},     {'z', 6},
    {'x', 7},     {'c', 8},     {'v', 9},     {'b', 11},    {'q', 12},    {'w', 13},    {'e', 14},
    {'r', 15},    {'y', 16},    {'t', 17},    {'1', 18},    {'2', 19},    {'3', 20},    {'4', 21},
    {'6', 22},    {'5', 23},    {'=', 24},    {'9', 25},    {'7', 26},    {'-', 27},    {'8', 28},
    {'0', 29},    {']', 30},    {'o', 31},    {'u', 32},    {'[', 33},    {'i', 34},    {'p', 35},
    {'l', 37},    {'j', 38},    {'\'', 39},   {'k', 40},    {';', 41},    {'\\', 42},   {',', 43},
    {'/', 44},    {'n', 45},    {'m', 46},    {'.', 47},    {'`', 50},    {' ', 49},
    {0xff0d, 36},   // Return
    {0xff09, 48},   // Tab
    {0xff08, 51},   // BackSpace
    {0xff1b, 53},   // Escape
    {0xffeb, 55},   // Super_L
    {0xffec, 54},   // Super_R
    {0xffe1, 56},   // Shift_L
    {0xffe5, 57},   // Caps_Lock
    {0xffe9, 58},   // Alt_L
    {0xffe3, 59},   // Control_L
    {0xffe2, 60},   // Shift_R
    {0xffea, 61},   // Alt_R
    {0xffe4, 62},   // Control_R
    {0xff8d, 76},   // KP_Enter
    {0x1008ff13, 72}, // XF86AudioRaiseVolume
    {0x1008ff11, 73}, // XF86AudioLowerVolume
    {0x1008ff12, 74}, // XF86AudioMute
    {0xffbe, 122},  // F1
    {0xffbf, 120},  // F2
    {0xffc0, 99},   // F3
    {0xffc1, 118},  // F4
    {0xffc2, 96},   // F5
    {0xffc3, 97},   // F6
    {0xffc4, 98},   // F7
    {0xffc5, 100},  // F8
    {0xffc6, 101},  // F9
    {0xffc7, 109},  // F10
    {0xffc8, 103},  // F11
    {0xffc9, 111},  // F12
    {0xffca, 105},  // F13
    {0xff61, 105},  // Print, where the extended keyboards have F13
    {0xffcb, 107},  // F14
    {0xffcc, 113},  // F15
    {0xffcd, 106},  // F16
    {0xffce, 64},   // F17
    {0xffcf, 79},   // F18
    {0xffd0, 80},   // F19
    {0xffd1, 90},   // F20
    {0xff6a, 114},  // Help
    {0xff63, 114},  // Insert, where the other keyboards have Help
    {0xff50, 115},  // Home
    {0xff55, 116},  // Page_Up
    {0xffff, 117},  // Delete (forward)
    {0xff57, 119},  // End
    {0xff56, 121},  // Page_Down
    {0xff51, 123},  // Left
    {0xff53, 124},  // Right
    {0xff54, 125},  // Down
    {0xff52, 126},  // Up
    {0x1008ff03, 144}, // XF86MonBrightnessDown
    {0x1008ff02, 145}, // XF86MonBrightnessUp
    {0xfe03, 61},   // ISO_Level3_Shift (AltGr) counts as the right option key
    {0xffe7, 55},   // Meta_L
    {0xffe8, 54},   // Meta_R
};

} // namespace

std::uint16_t keyCodeForKeysym(std::uint32_t keysym) {
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto& [symbol, code] : table)
        if (symbol == keysym)
            return code;
    return KeyCode::unknown;
}

std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode) {
    for (const auto& [symbol, code] : table)
        if (code == keyCode)
            return symbol;
    return std::nullopt;
}

bool isModifierKeysym(std::uint32_t keysym) {
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03 || keysym == 0xff7e;
}

} // namespace nokto
