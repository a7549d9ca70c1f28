// The text the status panel shows while secure keyboard input pauses the Escape watch of a focus mode.
#include "blackout/SecureTypingNotice.h"

namespace nokto {

std::optional<std::string> secureTypingNoticeText(KeyWatch keys, SecureInput secure,
                                                  const std::optional<std::string>& ownerName, FocusModeName mode) {
    if (mode == FocusModeName::none || keys != KeyWatch::installed || secure != SecureInput::held)
        return std::nullopt;
    std::string text = ownerName && !ownerName->empty() ? "Secure typing is on in " + *ownerName + ". "
                                                         : std::string("Secure typing is on. ");
    switch (mode) {
    case FocusModeName::custom: text += "Custom"; break;
    case FocusModeName::workFocus: text += "Work Focus"; break;
    case FocusModeName::follow: text += "Follow"; break;
    case FocusModeName::none: break;
    }
    text += " stays active; Esc \u00d73 is paused by the system (use Wake now or triple-click black).";
    return text;
}

} // namespace nokto
