#pragma once

#include "platform/Screens.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nokto {

// What the screens section of the settings window shows of one display's frame rates.
struct DisplayRefreshProfile {
    std::string id;                  // the screen's key
    std::string name;                // the caller's name for it, else the display's own
    std::int64_t activeMaxHz = 0;    // the rate the display runs at now, at least 24
    std::int64_t supportedMaxHz = 0; // the highest rate of a mode of the current size, never below activeMaxHz
    bool lowPowerMode = false;       // whether the system was saving power when the profile was made
};

// Whether the system saves power; this desktop has no such mode to read, so callers pass `off`.
enum class LowPowerMode { off, on };

// Makes refresh profiles and remembers the supported rate per display, rate and size, since listing a
// display's modes is slow on some systems. Used on the main thread only.
class DisplayRefreshProfiles {
public:
    DisplayRefreshProfile screenMaxFramesPerSecond(const ScreenInfo& screen,
                                                   const std::optional<std::string>& name = std::nullopt,
                                                   LowPowerMode lowPower = LowPowerMode::off);
    std::size_t cachedCount() const { return m_refreshRateCache.size(); }

private:
    // Emptied when it grows past this, so it never holds more than one entry beyond it.
    static constexpr std::size_t cacheLimit = 16;
    std::map<std::string, std::int64_t> m_refreshRateCache;
};

} // namespace nokto
