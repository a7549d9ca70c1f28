#include "blackout/InputCause.h"

#include <algorithm>
#include <limits>

namespace nokto {

std::string inputCause(const BlackoutState& blackout, const KeyboardActivity& keys, Seconds lastNews, Seconds now) {
    std::string cause = keys.source;
    double best = keys.seconds;
    const auto consider = [&](double seconds, const char* name) {
        if (seconds < best) {
            best = seconds;
            cause = name;
        }
    };
    // Scoped, the general keys and pointer do not count: only the covered screens' input and the keys the
    // event source saw while the key monitors could not be trusted.
    if (blackout.scoped && blackout.globalPointerMonitor && blackout.localPointerMonitor) {
        best = std::numeric_limits<double>::infinity();
        cause.clear();
        consider(now - blackout.coveredInput, "input on a covered screen");
        consider(std::max(0.0, now - blackout.scopedActivity.hiddenKeys.fallbackAt),
                 "keyboard activity (monitored or fallback)");
    }
    consider(now - lastNews, "news");
    consider(now - blackout.scopedActivity.explicitWakeAt, "wake request");
    return cause;
}

} // namespace nokto
