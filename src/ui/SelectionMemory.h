#pragma once

#include "platform/Clock.h"
#include "ui/AnimatedValue.h"

#include <map>
#include <string>

namespace nokto {

// Remembers, across rebuilds of a page, how far each keyed control stands selected, so a rebuilt chip or
// segment moves from its old look to its new one along the snap curve instead of jumping. Under Reduce Motion,
// and for a key seen for the first time, the new look lands at once.
class SelectionMemory {
public:
    // The selection to draw `key` with from `now` on, moving toward `selected`.
    AnimatedValue follow(const std::string& key, bool selected, Seconds now, bool reduceMotion);

private:
    std::map<std::string, AnimatedValue> m_values;
};

} // namespace nokto
