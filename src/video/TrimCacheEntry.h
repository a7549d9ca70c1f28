#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "video/BarInsets.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nokto {

// The trim state of one window, as the black-bar trimmer keeps it between scans.
struct TrimCacheEntry {
    Size rawSize;    // the video rectangle scanned
    Size windowSize; // the window's frame at that scan
    BarInsets insets; // the bars cut now; all zero when none
    std::optional<BarInsets> pendingInsets; // a new detection the next scan must confirm
    // The last scan's luma sample, kept while the entry is not locked so the next scan can see motion.
    std::shared_ptr<const std::vector<std::uint8_t>> previousLuma;
    int sampleWidth = 0;
    int sampleHeight = 0;
    bool locked = false; // settled: no quick rescans
    Seconds timestamp = 0; // clock uptime of the scan
    WindowPoint rawOrigin;
    int attempts = 0; // scans in a row since the entry last locked or its sizes changed
};

} // namespace nokto
