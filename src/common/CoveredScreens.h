#pragma once

#include "platform/Defaults.h"
#include "platform/Screens.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// Which screens the black covers and which one is the main screen, from the settings monitorsOff (keys or
// names of screens left uncovered), monitorsOn (keys always covered) and mainScreen (a key or a name).
// Everything is worked out anew on each call from the settings and the current screen list.

// `keys`, plus the key of every screen whose name is one of `keys`, minus every text of `removed`.
std::set<std::string> expandScreenKeys(const std::set<std::string>& keys, const std::vector<ScreenInfo>& screens,
                                       const std::set<std::string>& removed);
// `entry` when it is the key of a connected screen; else the key of the first screen named `entry`; else
// `entry` unchanged.
std::string canonicalScreenKey(const std::string& entry, const std::vector<ScreenInfo>& screens);
// The saved key when that screen is connected; else the key of the first screen named `saved`; else the
// first screen's key; nothing without screens.
std::optional<std::string> resolveMainScreenKey(const std::string& saved, const std::vector<ScreenInfo>& screens);

// The keys the black leaves uncovered.
std::set<std::string> uncoveredScreenKeys(const Defaults& defaults, const Screens& screens);
// The main screen; nothing only when no screen is connected.
std::optional<ScreenInfo> chosenMainScreen(const Defaults& defaults, const Screens& screens);
// The screens to cover: the main screen first when it is covered, then the others in the system's order.
// `uncovered` is normally uncoveredScreenKeys(), or the raw monitorsOff list; both give the same answer.
std::vector<ScreenInfo> coveredScreens(const std::set<std::string>& uncovered, const Defaults& defaults,
                                       const Screens& screens);

} // namespace nokto
