#pragma once

#include "settings/DisplayRefreshProfiles.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// How a screen's rate text is drawn: amber when the screen runs below the chosen rate, pale blue when a rate
// above the standard one (or each screen's best) is chosen, else quiet.
enum class RateTextTone { capped, lively, quiet };

// Whether the screen runs below the chosen rate `frameRate` (only positive rates cap).
bool rateCapped(int frameRate, const DisplayRefreshProfile& profile);
RateTextTone rateTextTone(int frameRate, const DisplayRefreshProfile& profile);

// The short rate text of one screen row ("Up to 120 Hz", "Set to 60 Hz in display settings · up to 120 Hz").
std::string screenRateText(int frameRate, const DisplayRefreshProfile& profile, bool spanish);

// The sentence under the list of screens that explains why a screen runs slower than chosen, or none.
std::optional<std::string> refreshRateText(const std::vector<DisplayRefreshProfile>& profiles, int frameRate,
                                           bool spanish);

} // namespace nokto
