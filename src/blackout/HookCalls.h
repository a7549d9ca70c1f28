#pragma once

#include <functional>
#include <utility>

namespace nokto::hook {

// The hook's answer, or the neutral value when no subsystem has set it.
template <class R, class... Args, class... Given>
R ask(const std::function<R(Args...)>& h, R fallback, Given&&... args) {
    return h ? h(std::forward<Given>(args)...) : fallback;
}

template <class R, class... Args, class... Given>
void run(const std::function<R(Args...)>& h, Given&&... args) {
    if (h)
        h(std::forward<Given>(args)...);
}

} // namespace nokto::hook
