#pragma once

#include "platform/Power.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nokto {

// Holder of one display-sleep assertion. Whoever creates the assertion sets id, held and the way to
// release it; a holder destroyed while it holds one releases it, so no assertion outlives its owner.
struct DisplayAwake {
    std::uint32_t id = 0;
    bool held = false;
    std::function<void(std::uint32_t id)> release;

    DisplayAwake() = default;
    DisplayAwake(const DisplayAwake&) = delete;
    DisplayAwake& operator=(const DisplayAwake&) = delete;
    ~DisplayAwake() {
        if (held && release)
            release(id);
    }

    // Takes the lock under `name` through `power` when on and not yet held (a held lock keeps its first
    // name), or releases a held one when off. False only when taking it failed; nothing is held then.
    bool set(bool on, const std::string& name, Power& power) {
        if (!on) {
            if (held && release)
                release(id);
            held = false;
            return true;
        }
        if (held)
            return true;
        const std::optional<std::uint32_t> taken = power.hold(name);
        held = taken.has_value();
        if (held) {
            id = *taken;
            release = [&power](std::uint32_t lock) { power.release(lock); };
        }
        return held;
    }
};

} // namespace nokto
