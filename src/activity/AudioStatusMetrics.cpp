// The audio watcher's part of the status line.
#include "activity/AudioStatusMetrics.h"

#include "common/StatusLine.h"

namespace nokto {

std::string AudioStatusMetrics::statusSummary() const {
    // Before the first reading the mean is reported as 0, which also avoids dividing by zero.
    // Otherwise 2,500,000 ns over 2 scans gives 1,250,000 ns, shown as 1.25 ms.
    const double meanMillis =
        scans < 1 ? 0.0 : static_cast<double>(scanNanos) / static_cast<double>(scans) / 1'000'000.0;
    return "audio watcher: " + std::to_string(scans) + " readings (mean " + shortestDecimal(meanMillis) + " ms), " +
           std::to_string(hints) + " notices, " + std::to_string(watchedCount) + " process objects watched, " +
           "process list " + (listWatched ? "watched" : "not watched");
}

} // namespace nokto
