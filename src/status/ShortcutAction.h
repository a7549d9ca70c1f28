#pragma once

#include "status/ShortcutChord.h"

#include <array>
#include <string>
#include <string_view>

namespace nokto {

// The three actions a global shortcut can run, in the order every loop over them takes.
enum class ShortcutAction { pin, workFocus, quickPanel };
inline constexpr std::array allShortcutActions = {ShortcutAction::pin, ShortcutAction::workFocus,
                                                  ShortcutAction::quickPanel};

// The name the action is stored under ("pin", "workFocus", "quickPanel").
std::string_view shortcutActionRawValue(ShortcutAction action);
std::string shortcutActionTitle(ShortcutAction action, std::string_view language);
// Ctrl+Alt+Super with P, F and O.
ShortcutChord defaultShortcutChord(ShortcutAction action);

} // namespace nokto
