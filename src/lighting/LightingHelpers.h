#pragma once

#include <functional>

namespace nokto::lightingdetail {

// Asks a neighbour's hook, or takes the neutral answer when the neighbour has not set it.
template <class R>
R ask(const std::function<R()>& hook, R fallback) {
    return hook ? hook() : fallback;
}

inline void run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace nokto::lightingdetail
