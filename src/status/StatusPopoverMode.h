#pragma once

#include "modes/VelmMode.h"

#include <array>
#include <string>
#include <string_view>

namespace nokto {

// The lighting modes the quick panel offers, in the order of its mode section.
enum class StatusPopoverMode { away, work, follow, custom };

inline constexpr std::array<StatusPopoverMode, 4> allStatusPopoverModes = {
    StatusPopoverMode::away, StatusPopoverMode::work, StatusPopoverMode::follow, StatusPopoverMode::custom};

// "away", "work", "follow", "custom".
std::string_view rawValue(StatusPopoverMode mode);
// The black-out mode of the same name (the two enumerations list their cases in different orders).
VelmMode velmModeOf(StatusPopoverMode mode);
// The English description under the mode's title; Follow's depends on whether a click or pointing lights.
std::string subtitle(StatusPopoverMode mode, bool followOnClick);

} // namespace nokto
