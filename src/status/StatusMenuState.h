#pragma once

#include "modes/VelmMode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// What the status menu shows, read afresh on each opening.
struct StatusMenuState {
    std::string statusText;
    bool trusted = true;
    bool workFocusOn = false;
    // Rounded up, 0 to 999,999; none when Work Focus has no end.
    std::optional<int> workFocusMinutesLeft;
    VelmMode activeMode = VelmMode::away;
    bool focusMode = false;
    bool spotlight = false;
    bool videoOnly = true;
    bool enabled = true;
    bool stayAwake = true;
    bool agentMode = false;
    bool wakeForMessages = false;
    bool wakeForAgents = false;
    bool newsRevealsApp = true;
    std::optional<std::string> autoKeptAppName;
    std::optional<std::uint32_t> autoKeptWindowID;
    std::string workFocusShortcut;
    std::string pinShortcut;
    bool frontWindowPinned = false;
    bool hasPins = false;
    std::optional<std::string> updateVersion;
};

} // namespace nokto
