#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nokto {

class Input;

// The modifier mask of a shortcut chord, as stored: Super is the Command bit, Alt the Option bit.
namespace ChordModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t capsLock = 0x400;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
inline constexpr std::uint32_t all = command | shift | option | control;
} // namespace ChordModifier

// One key of the shortcut key space (a physical key, 0 to 127) with its modifiers.
struct ShortcutChord {
    int keyCode = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const ShortcutChord&, const ShortcutChord&) = default;

    // Why the chord may not be used; none when it may.
    static std::optional<std::string> validationError(int keyCode, std::uint32_t modifiers, std::string_view language);
    // The modifiers as words joined by "+", then the key's name: "Ctrl+Alt+Super+P".
    static std::string displayString(int keyCode, std::uint32_t modifiers, const Input& input,
                                     std::string_view language);
    // The key's name: a fixed name for named and function keys, else what the layout types on it.
    static std::string keyName(int keyCode, const Input& input, std::string_view language);
};

// The modifier mask of platform/Input.h for a chord's mask (other bits are left out).
std::uint32_t inputModifiersForChord(std::uint32_t chordModifiers);

// What the store says when the desktop refuses to grab a chord.
std::string registrationErrorText(std::int32_t status, std::string_view language);

} // namespace nokto
