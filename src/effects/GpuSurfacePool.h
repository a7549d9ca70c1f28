#pragma once

#include "platform/GpuDevice.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// Three GPU surfaces of one size: one shown while two are rendered.
using GpuRing = std::vector<GpuSurface>;

// The renderer's pool of surface rings, kept by pixel size ("1280x800"): at most four sizes with at most two
// rings each; the sizes of the connected screens (prewarmed) are evicted last. It only keeps rings: what it
// drops it hands back to its caller to release.
class GpuSurfacePool {
public:
    static constexpr std::size_t ringSize = 3;

    static std::string key(int width, int height);

    // A pooled ring of that size, the most recently returned; none when the pool has none.
    std::optional<GpuRing> take(int width, int height);
    // Keeps a ring; returns the rings that no longer fit (the given one when it is incomplete or its size
    // already has two rings, and the rings of evicted sizes).
    std::vector<GpuRing> give(GpuRing ring, bool prewarm);
    void setPrewarmed(std::set<std::string> keys) { m_prewarmed = std::move(keys); }

    // Pooled sizes from least to most recently used.
    const std::vector<std::string>& order() const { return m_order; }
    std::size_t ringsOf(const std::string& key) const;
    const std::set<std::string>& prewarmed() const { return m_prewarmed; }

private:
    void evictOne(std::vector<GpuRing>& dropped);
    void touch(const std::string& key);

    std::map<std::string, std::vector<GpuRing>> m_rings;
    std::vector<std::string> m_order;
    std::set<std::string> m_prewarmed;
};

} // namespace nokto
