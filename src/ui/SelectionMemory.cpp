/*
 * Keeps one animated value per key: a new key starts at its target, a known one is retargeted, and
 * the caller gets a copy.
 */
#include "ui/SelectionMemory.h"

namespace nokto {

AnimatedValue SelectionMemory::follow(const std::string& key, bool selected, Seconds now, bool reduceMotion) {
    const double target = selected ? 1 : 0;
    const auto [entry, fresh] = m_values.try_emplace(key, target);
    if (!fresh)
        entry->second.set(target, NightMotion::snap(), now, reduceMotion);
    return entry->second;
}

} // namespace nokto
