#pragma once

#include <functional>

namespace nokto {

// A two-way connection to a value the caller owns: read it, write it.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

} // namespace nokto
