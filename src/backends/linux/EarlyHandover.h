#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace nokto {

// The error a running copy answers an Open with when it refuses the URL, its message the line for the user.
inline constexpr const char* handoverRefusedError = "local.umbrafold.Error.Refused";

// A second launch on a display where a copy already runs hands its automation URLs (none: "show your
// settings") to that copy over the session bus and exits, before anything of Qt or X is set up: the hand-over
// costs a few bus round trips rather than a start-up. Only a copy that has finished starting holds the bus
// name; whatever this cannot settle (no bus, no copy, a copy on another display, a refused call) is left to
// the full start-up gate. libdbus is opened by the first call, not linked: a launch that finds no copy to
// hand over to never loads it.
class EarlyHandover {
public:
    struct Outcome {
        pid_t owner = 0;
        std::vector<std::string> handed; // in order; all of them when the hand-over worked
        bool handedOver = false;
        // Why the running copy refused the URL after the handed ones; nothing after it was sent.
        std::optional<std::string> refusal;
    };

    // `onOurDisplay` tells whether the process holding the bus name runs on this launch's display.
    static Outcome handOver(const std::vector<std::string>& urls, const std::function<bool(pid_t)>& onOurDisplay);

    // The session bus's address: the environment's, else the user's bus socket; empty when there is none
    // (no bus is ever started for this).
    static std::string sessionBusAddress();
};

} // namespace nokto
