#pragma once

#include "blackout/SecureTypingNotice.h"

#include <optional>
#include <string>

namespace nokto {

// What the settings window's come-back guidance is made of, read at one moment.
struct WakeGuidanceFacts {
    // The running focus mode: Work Focus first, then Follow the mouse, then Custom.
    FocusModeName mode = FocusModeName::none;
    // The focus mode's exits are watched (its own wake rules apply instead of Away's).
    bool focusExitsLive = false;
    // The Work Focus hot key as shown, when one is registered.
    std::optional<std::string> workFocusShortcut;
    bool followOnClick = true;
    bool customOnClick = false;
    // The notice that the focus mode's exits are not watched, when they are not.
    std::optional<std::string> focusPausedNotice;
};

// The sentence used when no focus mode has its own way back.
inline constexpr const char* defaultWakeGuidance =
    "To come back, move the mouse or press a key. Press Esc three times quickly to bring everything back.";

// How to come back from the black in the running mode, never empty; any focus-paused notice comes first, on a
// line of its own.
std::string wakeGuidanceText(const WakeGuidanceFacts& facts);

} // namespace nokto
