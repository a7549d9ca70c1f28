#pragma once

#include "lighting/KeptVideoSearch.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nokto {

// Whether a window blacked out from the pill stays dark only this time or for its app from now on.
enum class BlackOutScope { thisTime, always };

// What the kept window, the pins, the pill and keep-last-used ask of video detection, activity monitoring
// and the application shell. Each hook is set by the subsystem that owns the service; an unset hook answers
// the neutral value given beside it, so these work, and are tested, before every neighbour exists.
struct KeepHooks {
    // --- Video detection --------------------------------------------------------------------------------
    // Searches for the kept window's video on the accessibility queue.
    std::function<std::optional<KeptVideoOutcome>(const KeptVideoRequest&)> findVideoWindow; // finds nothing
    // Scans the media windows lit beside the kept one for their videos, on the accessibility queue.
    std::function<ExtraVideoOutcome(const ExtraVideoRequest&)> scanWindowForVideo; // finds nothing
    // Switches on the web-content accessibility of an app, on the accessibility queue.
    std::function<void(std::int32_t pid)> enableAppAccessibility; // nothing
    std::function<void()> moveCenteredBack;                        // nothing
    std::function<bool(const std::string& bundleID)> isBrowserBundle; // the known browsers

    // --- Activity monitoring ----------------------------------------------------------------------------
    // Busy now (none: no samples yet) and seen busy within 10 s, from the activity sampler.
    std::function<std::optional<bool>(std::int32_t pid)> appBusy;  // none
    std::function<bool(std::int32_t pid)> recentlyBusy;           // false
    std::function<double(std::int32_t pid)> latestCPU;             // 0
    std::function<void()> chooseCallWindow;                        // nothing

    // --- Application shell --------------------------------------------------------------------------------
    std::function<void()> beep;                                    // nothing
    // A modal alert with a message and its informative text.
    std::function<void(const std::string&, const std::string&)> showAlert; // nothing
    std::function<std::string()> pinShortcutText;                 // "Off"
    std::function<bool()> prefersPlainSurfaces;                    // false
    std::function<bool()> customPickerShown;                       // false
};

} // namespace nokto
