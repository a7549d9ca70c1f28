/*
 * Checks chords, names them for display and translates their modifier mask. validationError turns
 * down a chord at the first rule it breaks, and displayString joins the modifier words to the name
 * found by keyName, which tries fixed names before asking the keyboard layout. Nothing here keeps
 * state; the tables are constant.
 */
#include "status/ShortcutChord.h"

#include "common/Localization.h"
#include "platform/Input.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace nokto {

namespace {

std::string pick(std::string_view language, std::string_view english, std::string_view spanish) {
    return std::string(isSpanish(language) ? spanish : english);
}

constexpr std::uint32_t control = ChordModifier::control;
constexpr std::uint32_t option = ChordModifier::option;
constexpr std::uint32_t shift = ChordModifier::shift;
constexpr std::uint32_t command = ChordModifier::command;

// Combinations the desktop and common app commands use. An empty key list reserves every key.
struct Reserved {
    std::uint32_t modifiers;
    std::set<int> keys;
};
// Super+P is refused because the first row has no key list, while Ctrl+Alt+Super+P meets just the
// last row, which lists key 28 alone, and passes.
const Reserved reservedCombinations[] = {
    {command, {}},
    {shift | command, {}},
    {control | option, {}},
    {control | option | shift, {}},
    {option | command, {2, 24, 27, 28, 49, 96}},
    {control, {49, 99, 120, 123, 124, 125, 126}},
    {control | command, {3, 12}},
    {control | shift | command, {20, 21, 22, 23}},
    {control | option | command, {28}},
};

// The whole mask must be equal, so a row for Ctrl does not touch Ctrl+Shift with the same key.
bool isReserved(int keyCode, std::uint32_t modifiers) {
    for (const Reserved& r : reservedCombinations)
        if (r.modifiers == modifiers && (r.keys.empty() || r.keys.count(keyCode)))
            return true;
    return false;
}

bool isEscapeOrModifierKey(int keyCode) {
    return keyCode == 53 || (keyCode >= 54 && keyCode <= 63) || keyCode == 72 || keyCode == 73 || keyCode == 74 ||
           keyCode == 127;
}

const std::pair<int, const char*> namedKeys[] = {
    {36, "↩"}, {48, "⇥"}, {51, "⌫"}, {117, "⌦"}, {123, "←"}, {124, "→"}, {126, "↑"},
    {125, "↓"}, {115, "↖"}, {119, "↘"}, {116, "⇞"}, {121, "⇟"},
};

// The codes follow no order (122 is F1, 120 is F2), so the number has to be looked up and cannot
// be calculated.
const std::pair<int, int> functionKeys[] = {
    {122, 1},  {120, 2},  {99, 3},   {118, 4},  {96, 5},   {97, 6},   {98, 7},  {100, 8}, {101, 9}, {109, 10},
    {103, 11}, {111, 12}, {105, 13}, {107, 14}, {113, 15}, {106, 16}, {64, 17}, {79, 18}, {80, 19}, {90, 20},
};

// Upper-cased; none when empty or holding white space or a control character.
std::optional<std::string> visibleCharacter(const std::optional<std::string>& typed) {
    if (!typed || typed->empty())
        return std::nullopt;
    std::string text = *typed;
    for (char& c : text) {
        // The character functions of the C library are undefined for negative values, which a
        // plain char can hold, hence the unsigned byte. Bytes from 0x80 up belong to longer UTF-8
        // sequences and are left to the loop below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            if (std::isspace(byte) || std::iscntrl(byte))
                return std::nullopt;
            c = static_cast<char>(std::toupper(byte));
        }
    }
    // The common accented letters of Latin layouts, lower to upper case (two-byte UTF-8, 0xC3 0xA0-0xBE).
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        auto lead = static_cast<unsigned char>(text[i]);
        auto next = static_cast<unsigned char>(text[i + 1]);
        // "é" is C3 A9 and becomes C3 89, "É". B7 is left out because it is the division sign,
        // which would turn into the multiplication sign; BF, "ÿ", is beyond the range because its
        // capital does not lie 0x20 lower.
        if (lead == 0xC3 && next >= 0xA0 && next <= 0xBE && next != 0xB7)
            text[i + 1] = static_cast<char>(next - 0x20);
    }
    return text;
}

} // namespace

// The language affects the wording alone, so a caller may use the result as a plain yes or no.
std::optional<std::string> ShortcutChord::validationError(int keyCode, std::uint32_t modifiers,
                                                          std::string_view language) {
    // Caps Lock (0x400) is not part of the allowed mask, so a chord carrying it is refused here.
    if (keyCode < 0 || keyCode > 127 || (modifiers & ~ChordModifier::all) != 0)
        return pick(language, "That key combination is not supported.", "Esa combinación de teclas no es compatible.");
    // Shift does not count: Shift+P would take an ordinary capital letter away from typing.
    if ((modifiers & (command | option | control)) == 0)
        return pick(language, "Include Ctrl, Alt or Super.", "Incluye Ctrl, Alt o Super.");
    if (isEscapeOrModifierKey(keyCode))
        return pick(language, "Choose a key other than Escape or a modifier.",
                    "Elige una tecla distinta de Escape o un modificador.");
    if (isReserved(keyCode, modifiers))
        return pick(language, "That combination is reserved for the desktop or common app commands. Choose another.",
                    "Esa combinación está reservada para el escritorio o comandos habituales. Elige otra.");
    return std::nullopt;
}

std::string ShortcutChord::displayString(int keyCode, std::uint32_t modifiers, const Input& input,
                                         std::string_view language) {
    std::string text;
    // The modifiers as the keyboard of the language labels them; the picker's key hints name them alike.
    const std::string shiftWord = pick(language, "Shift", "Mayús");
    // The table holds a bare pointer into shiftWord, which must therefore outlive it. The order of
    // the rows is the order of the words: 0x1900 gives "Ctrl+Alt+Super+".
    const std::pair<std::uint32_t, const char*> words[] = {
        {control, "Ctrl"}, {option, "Alt"}, {shift, shiftWord.c_str()}, {command, "Super"}};
    for (const auto& [bit, word] : words)
        if (modifiers & bit)
            text += std::string(word) + "+";
    return text + keyName(keyCode, input, language);
}

std::string ShortcutChord::keyName(int keyCode, const Input& input, std::string_view language) {
    // Space needs a fixed name, since visibleCharacter rejects white space.
    if (keyCode == 49)
        return pick(language, "Space", "Espacio");
    for (const auto& [code, name] : namedKeys)
        if (code == keyCode)
            return name;
    for (const auto& [code, number] : functionKeys)
        if (code == keyCode)
            return "F" + std::to_string(number);
    // Must come before the cast to 16 bits, which would fold a large code such as 65571 onto key
    // 35.
    if (keyCode > 127)
        return "?";
    if (keyCode >= 0)
        if (auto character = visibleCharacter(input.keyCharacter(static_cast<std::uint16_t>(keyCode))))
            return *character;
    // Reached by negative codes and by keys on which the layout types nothing visible.
    return "Key " + std::to_string(keyCode);
}

// The two masks are separate sets of constants, so the bits are carried over one by one instead of
// copying the number.
std::uint32_t inputModifiersForChord(std::uint32_t chord) {
    std::uint32_t flags = modifierNone;
    if (chord & command)
        flags |= modifierCommand;
    if (chord & shift)
        flags |= modifierShift;
    if (chord & option)
        flags |= modifierOption;
    if (chord & control)
        flags |= modifierControl;
    return flags;
}

std::string registrationErrorText(std::int32_t status, std::string_view language) {
    const std::string code = std::to_string(status);
    return isSpanish(language) ? "El escritorio no pudo registrar este atajo (estado " + code +
                                     "). Puede estar en uso. Elige otra combinación."
                               : "The desktop could not register this shortcut (status " + code +
                                     "). It may already be in use. Choose another combination.";
}

} // namespace nokto
