/*
 * Builds a display's refresh profile from its current rate and the highest rate it lists, looking
 * the latter up in a cache first. Only that highest rate is cached; the id, name and power mode
 * are filled in anew on each call.
 */
#include "settings/DisplayRefreshProfiles.h"

#include "common/ScreenKeys.h"

#include <algorithm>
#include <cmath>

namespace nokto {

DisplayRefreshProfile DisplayRefreshProfiles::screenMaxFramesPerSecond(const ScreenInfo& screen,
                                                                       const std::optional<std::string>& name,
                                                                       LowPowerMode lowPower) {
    const std::uint32_t n = screen.displayNumber;
    // Bounded before rounding, since llround has no defined result for NaN or huge values. 59.94
    // becomes 60, and an unknown rate of 0 ends up as 24.
    const double current = std::isfinite(screen.refreshRate) ? std::clamp(screen.refreshRate, 0.0, 1e6) : 0.0;
    const std::int64_t activeMaxHz = std::max<std::int64_t>(std::llround(current), 24);

    const auto dimension = [](double d) {
        return std::to_string(static_cast<std::int64_t>(std::isfinite(d) ? std::clamp(d, -1e9, 1e9) : 0.0));
    };
    // A 1920 by 1080 display numbered 1 at 60 Hz gets "1:60:1920x1080", so a change of rate or
    // size misses the cache and reads the rates again.
    const std::string profileKey = std::to_string(n) + ":" + std::to_string(activeMaxHz) + ":" +
                                   dimension(screen.frame.width) + "x" + dimension(screen.frame.height);

    std::int64_t supported = activeMaxHz;
    if (auto it = m_refreshRateCache.find(profileKey); it != m_refreshRateCache.end()) {
        // A display with number 0 or no listed rates is not cached, so a later call can still pick
        // up its rates.
        supported = it->second;
    } else if (n != 0 && !screen.refreshRates.empty()) {
        // The display lists the rates of the modes of its current size.
        for (double rate : screen.refreshRates) {
            if (std::isfinite(rate) && rate > 0 && rate < 1e6)
                supported = std::max<std::int64_t>(supported, std::llround(rate));
        }
        if (m_refreshRateCache.size() > cacheLimit)
            m_refreshRateCache.clear();
        m_refreshRateCache[profileKey] = supported;
    }

    DisplayRefreshProfile profile;
    profile.id = screenKey(screen);
    profile.name = name.value_or(screen.name);
    profile.activeMaxHz = activeMaxHz;
    profile.supportedMaxHz = std::max(supported, activeMaxHz);
    profile.lowPowerMode = lowPower == LowPowerMode::on;
    return profile;
}

} // namespace nokto
