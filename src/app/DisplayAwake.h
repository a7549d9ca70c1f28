#pragma once

#include <cstdint>
#include <functional>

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
};

} // namespace nokto
