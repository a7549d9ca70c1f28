#pragma once

#include <cstdint>
#include <string>

namespace nokto {

// Counters of the audio watcher that the status line reports.
struct AudioStatusMetrics {
    std::int64_t scans = 0;
    std::int64_t hints = 0;
    std::uint64_t scanNanos = 0;
    std::int64_t watchedCount = 0;
    bool listWatched = false;

    // "audio watcher: 3 readings (mean 1.25 ms), 2 notices, 5 process objects watched, process list watched"
    std::string statusSummary() const;
};

} // namespace nokto
