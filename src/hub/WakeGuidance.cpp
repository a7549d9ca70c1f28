/*
 * Turns the facts it is handed into the text that tells the user how to wake the screens. The
 * sentence is picked by the running mode, with a default for when no mode applies, and a paused
 * notice is put in front when there is one. Nothing but the facts is read, so equal facts give
 * equal text.
 */
#include "hub/WakeGuidance.h"

namespace nokto {

namespace {

std::string workFocusGuidance(const WakeGuidanceFacts& facts) {
    std::string text = "To stop Work Focus, click Wake now";
    // Without a registered hot key the optional is empty and must not be dereferenced; the
    // sentence still reads whole, because its full stop is added afterwards.
    if (facts.workFocusShortcut)
        text += " or press " + *facts.workFocusShortcut;
    return text + ". Press Esc three times quickly to stop it.";
}

std::string followGuidance(const WakeGuidanceFacts& facts) {
    return std::string("To come back, click Wake now or press Esc three times. ") +
           (facts.followOnClick ? "Click a black window to light it. It starts going dark 1.5 seconds after the "
                                  "pointer leaves; return during the fade to keep it lit."
                                : "Moving the mouse lights the window under it.");
}

std::string customGuidance(const WakeGuidanceFacts& facts) {
    return std::string("Vanished windows keep running. ") +
           (facts.customOnClick ? "Click a vanished window to reveal it temporarily; that first click only reveals "
                                  "it. Click again to use it. "
                                : "Point at a vanished window to reveal it temporarily. ") +
           "It starts going dark 1.5 seconds after the pointer leaves; return during the fade to keep it visible. "
           "Press Esc three times quickly to see everything, or click Wake now.";
}

std::string modeGuidance(const WakeGuidanceFacts& facts) {
    // The mode is ignored while its exits are not watched, since its own wake rules do not apply
    // then.
    if (!facts.focusExitsLive)
        return defaultWakeGuidance;
    switch (facts.mode) {
    case FocusModeName::workFocus: return workFocusGuidance(facts);
    case FocusModeName::follow: return followGuidance(facts);
    case FocusModeName::custom: return customGuidance(facts);
    case FocusModeName::none: break;
    }
    return defaultWakeGuidance;
}

} // namespace

std::string wakeGuidanceText(const WakeGuidanceFacts& facts) {
    const std::string guidance = modeGuidance(facts);
    return facts.focusPausedNotice ? *facts.focusPausedNotice + "\n" + guidance : guidance;
}

} // namespace nokto
