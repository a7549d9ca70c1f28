#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// Rested time in words, for the statistics views. Pure functions.

// "0s" ... "59s", "1m" ... "59m", then "1h 0m", "25h 0m": hours and minutes, no day unit.
std::string restedShortText(long long seconds);
// "45s", "12m", "1h", "2h 1m", "1d", "1d 1h": days and hours from a day on, minutes dropped.
std::string restedLongText(long long seconds);
// The tooltip and accessibility sentence: "Rested today: 12m · All time: 1d 1h (25h) since Mar 3, 2026", or
// its Spanish form when `language` is Spanish. It picks its language itself, not through `localized`.
std::string restedSummaryText(long long today, long long total, const std::optional<std::string>& since,
                              std::string_view language);

} // namespace nokto

namespace nokto {

// The status line as shown: the English line itself, or, in Spanish, with its four English fragments
// replaced by their Spanish pairs (durations and the countdown pass unchanged).
std::string statLineText(std::string text, std::string_view language);

} // namespace nokto
