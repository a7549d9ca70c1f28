// Whether a focus mode (Work Focus, Follow the mouse, Custom) is on with its exits live, and secure keyboard
// input: who holds it, whether a dictation HUD explains it, its log lines and the status panel's notice.
// Secure keyboard input has no counterpart on Linux: the platform reports it off, so these paths run only
// on a desktop that can report it.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "activity/DictationHUD.h"
#include "blackout/SecureTypingNotice.h"

namespace nokto {

bool Controller::focusExitsLive() {
    const Defaults& d = m_platform.defaults;
    const bool spotlight = settings::spotlight.read(d);
    const bool focusMode = settings::focusMode.read(d);
    if (!blackout.workFocus.on && !spotlight && !focusMode)
        return false;
    const bool live = blackout.keyMonitor && blackout.localKeyMonitor;
    const std::string why = live ? std::string() : std::string("no Accessibility, so Escape \u00d73 is not watched");
    if (why != blackout.focusWhyOff) {
        blackout.focusWhyOff = why;
        logLine(live ? std::string("focus mode live") : "focus mode off: " + why + "; any input lifts the black");
    }
    if (live) {
        if (!m_platform.input.isSecureInputEnabled() || dictationHUDOnScreen()) {
            if (blackout.loggedSecureInputDesc) {
                blackout.loggedSecureInputDesc.reset();
                blackout.cachedSecureOwner = {};
                logLine("secure keyboard input ended: Esc \u00d73 active again");
            }
        } else {
            const SecureInputOwner owner = secureInputOwner();
            std::string desc;
            if (owner.name && owner.pid)
                desc = *owner.name + ", pid " + std::to_string(*owner.pid);
            else if (owner.name)
                desc = *owner.name;
            else if (owner.pid)
                desc = "pid " + std::to_string(*owner.pid);
            else
                desc = "unknown app";
            if (desc != blackout.loggedSecureInputDesc) {
                blackout.loggedSecureInputDesc = desc;
                const char* name = blackout.workFocus.on ? "Work Focus" : spotlight ? "Follow" : "Custom";
                logLine("secure keyboard input active (" + desc + "): " + name +
                        " stays live; Esc \u00d73 paused by the system (Wake now, \u2303\u2325\u2318O, or triple-click "
                        "black still wake)");
            }
        }
    }
    return live;
}

bool Controller::dictationHUDOnScreen() {
    if (!blackout.escTap)
        return false;
    if (scene.geometrySnapshot)
        return dictationHUDAmong(scene.geometrySnapshot->occluders);
    const Seconds now = m_platform.clock.uptime();
    if (now - blackout.cachedHUDCheck.at < 0.5)
        return blackout.cachedHUDCheck.live;
    const bool live = superwhisperHUDVisible(m_platform.windowList);
    blackout.cachedHUDCheck = {now, live};
    return live;
}

SecureInputOwner Controller::secureInputOwner() {
    const Seconds now = m_platform.clock.uptime();
    if (now - blackout.cachedSecureOwner.at < 2)
        return {blackout.cachedSecureOwner.pid, blackout.cachedSecureOwner.name};
    // The desktop names no holder of secure input; the answer is cached all the same.
    SecureInputOwner owner;
    blackout.cachedSecureOwner = {now, owner.pid, owner.name};
    return owner;
}

std::optional<std::string> Controller::secureTypingNotice() {
    const bool secureHeld = m_platform.input.isSecureInputEnabled() && !dictationHUDOnScreen();
    const bool keys = blackout.keyMonitor && blackout.localKeyMonitor;
    const std::optional<std::string> owner = secureHeld ? secureInputOwner().name : std::nullopt;
    const Defaults& d = m_platform.defaults;
    FocusModeName mode = FocusModeName::none;
    if (blackout.workFocus.on)
        mode = FocusModeName::workFocus;
    else if (settings::spotlight.read(d))
        mode = FocusModeName::follow;
    else if (settings::focusMode.read(d))
        mode = FocusModeName::custom;
    return secureTypingNoticeText(keys ? KeyWatch::installed : KeyWatch::incomplete,
                                  secureHeld ? SecureInput::held : SecureInput::free, owner, mode);
}

} // namespace nokto
