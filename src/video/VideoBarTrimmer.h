#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace nokto {

// The black bars (letterbox, pillarbox) measured around video pictures, shared between the layout on the
// main thread and the measuring queue. Every field is guarded by `lock`.
class VideoBarTrimmer {
public:
    struct EdgeInsets {
        double left = 0;
        double right = 0;
        double top = 0;
        double bottom = 0;
        friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    };
    struct TrimCacheEntry {
        Size rawSize;
        Size windowSize;
        EdgeInsets insets;
        bool locked = false;
        Seconds timestamp = 0; // clock uptime of the measurement
    };
    // Measures the bars of one window's picture and updates the cache; the trimmed rectangle or none.
    // Set by video detection; unset, nothing is measured.
    using Measure = std::function<std::optional<WindowRect>(std::uint32_t window, const WindowRect& rect, const WindowRect& bounds)>;

    std::mutex lock;
    std::map<std::uint32_t, TrimCacheEntry> cache;
    std::map<std::uint32_t, Seconds> scheduledAt;
    std::map<std::uint32_t, Seconds> failures; // retry times
    Seconds holdUntil = 0;
    std::set<std::uint32_t> inFlight;
    std::unique_ptr<TaskQueue> queue;
    Measure trimmedFrame;
};

} // namespace nokto
