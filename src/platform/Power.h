#pragma once

#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nokto {

// A lock some process holds against the display going idle. The fields are as loosely typed as the system
// reports them; the readers validate them.
struct DisplayIdleLock {
    pid_t pid = 0;
    Value type;  // text: "PreventUserIdleDisplaySleep" for a lock that keeps the display on
    Value level; // integer where the system gives one
    Value name;  // text: the reason its holder gave
    friend bool operator==(const DisplayIdleLock&, const DisplayIdleLock&) = default;
};

// Display power: the locks others hold, and locks of our own.
class Power {
public:
    virtual ~Power() = default;

    // The display-idle locks held now, from the main thread.
    virtual std::vector<DisplayIdleLock> displayIdleLocks() = 0;
    // Calls `changed` on the main thread whenever the locks others hold may have changed; false where no such
    // notice comes, and the locks have to be read again to know.
    virtual bool observeLockChanges(std::function<void()> changed) = 0;

    // Takes a lock of our own under `name`; none when it could not be taken.
    virtual std::optional<std::uint32_t> hold(const std::string& name) = 0;
    virtual void release(std::uint32_t id) = 0;
};

} // namespace nokto
