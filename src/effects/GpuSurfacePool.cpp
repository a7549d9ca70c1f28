/*
 * Keeps idle surface rings by pixel size and bounds how many are held. A ring moves out through
 * take and in through give, which returns whatever must go. The ring map and the recency list
 * change together, so a size with no ring left is in neither.
 */
#include "effects/GpuSurfacePool.h"

#include <algorithm>

namespace nokto {

std::string GpuSurfacePool::key(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::size_t GpuSurfacePool::ringsOf(const std::string& k) const {
    const auto it = m_rings.find(k);
    return it == m_rings.end() ? 0 : it->second.size();
}

void GpuSurfacePool::touch(const std::string& k) {
    // Removing the old entry first keeps each size in the list once, with the newest at the back.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), k), m_order.end());
    m_order.push_back(k);
}

std::optional<GpuRing> GpuSurfacePool::take(int width, int height) {
    if (width < 1 || height < 1)
        return std::nullopt;
    const std::string k = key(width, height);
    const auto it = m_rings.find(k);
    if (it == m_rings.end() || it->second.empty())
        return std::nullopt;
    GpuRing ring = std::move(it->second.back());
    it->second.pop_back();
    if (it->second.empty()) {
        // An emptied size must go, or it would still count towards the four that give allows.
        m_rings.erase(it);
        m_order.erase(std::remove(m_order.begin(), m_order.end(), k), m_order.end());
    } else {
        touch(k);
    }
    return ring;
}

// The least recently used size that is not a screen's, else the least recently used, else the first by name.
void GpuSurfacePool::evictOne(std::vector<GpuRing>& dropped) {
    std::optional<std::string> victim;
    for (const std::string& k : m_order)
        if (m_rings.count(k) && !m_prewarmed.count(k)) {
            victim = k;
            break;
        }
    if (!victim)
        for (const std::string& k : m_order)
            if (m_rings.count(k)) {
                victim = k;
                break;
            }
    // Reading begin() needs a non-empty map; give evicts only while four or more sizes are held.
    if (!victim)
        victim = m_rings.begin()->first;
    for (GpuRing& ring : m_rings[*victim])
        dropped.push_back(std::move(ring));
    m_rings.erase(*victim);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), *victim), m_order.end());
}

std::vector<GpuRing> GpuSurfacePool::give(GpuRing ring, bool prewarm) {
    std::vector<GpuRing> dropped;
    // The count is tested first because front() on an empty ring is undefined.
    if (ring.size() != ringSize || ring.front().width < 1 || ring.front().height < 1) {
        dropped.push_back(std::move(ring));
        return dropped;
    }
    const std::string k = key(ring.front().width, ring.front().height);
    // The mark outlives the size's rings; setPrewarmed replaces the whole set.
    if (prewarm)
        m_prewarmed.insert(k);
    // A fifth size pushes out one whole size, so one or two rings join dropped.
    if (!m_rings.count(k))
        while (m_rings.size() >= 4)
            evictOne(dropped);
    std::vector<GpuRing>& rings = m_rings[k];
    if (rings.size() >= 2)
        dropped.push_back(std::move(ring));
    else
        rings.push_back(std::move(ring));
    touch(k);
    return dropped;
}

} // namespace nokto
