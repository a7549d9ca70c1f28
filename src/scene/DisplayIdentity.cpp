// Display identities. The cache is process-wide and guarded by its own lock; the lock is not held while an
// identity is made, so two callers may make the same one and the later store wins with an equal value.
#include "scene/DisplayIdentity.h"

#include "common/ScreenKeys.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace nokto {

namespace {

struct Cached {
    DisplayIdentity identity;
    std::optional<std::string> uuid;
};

std::mutex& cacheLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::uint32_t, Cached>& cache() {
    static std::unordered_map<std::uint32_t, Cached> entries;
    return entries;
}

} // namespace

DisplayIdentity displayIdentity(const ScreenInfo& screen) {
    const std::uint32_t n = screen.displayNumber;
    if (n != 0) {
        std::lock_guard<std::mutex> guard(cacheLock());
        auto it = cache().find(n);
        if (it != cache().end() && it->second.uuid == screen.uuid)
            return it->second.identity;
    }
    DisplayIdentity identity{screenKey(screen), screen.name};
    if (n != 0) {
        std::lock_guard<std::mutex> guard(cacheLock());
        cache()[n] = Cached{identity, screen.uuid};
    }
    return identity;
}

} // namespace nokto
