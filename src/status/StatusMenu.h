#pragma once

#include "platform/Clock.h"
#include "platform/StatusBarItem.h"
#include "status/StatusMenuActions.h"
#include "status/StatusMenuState.h"

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// Empties the menu and adds the status menu's items, in their fixed order, for this state.
void fillStatusMenu(Menu& menu, const StatusMenuState& state, const StatusMenuActions& actions,
                    std::string_view language);

// "until you resume" without an end; else "until ", "tomorrow, " when the end falls on another day than
// `now`, and the end's time of day.
std::string pausedUntilText(std::optional<WallTime> end, WallTime now, std::string_view language);

// The short time of day in the user's time zone: "6:00 AM" in English, "6:00" in Spanish.
std::string shortTimeText(WallTime moment, std::string_view language);

} // namespace nokto
