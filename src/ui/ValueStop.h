#pragma once

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace nokto {

// One named preset of a chooser (chips, ruler): its value and its label.
struct ValueStop {
    double value = 0;
    QString label;
};

// The first stop whose value lies within 0.001 of `value`; none when no stop is that close.
inline std::optional<std::size_t> matchingStop(const std::vector<ValueStop>& stops, double value) {
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (std::abs(stops[i].value - value) < 0.001)
            return i;
    return std::nullopt;
}

// The index an increment or decrement of assistive technologies moves to: from the matching stop (or the
// first), one step, held at the ends. None without stops.
inline std::optional<std::size_t> adjustedStop(const std::vector<ValueStop>& stops, double value, bool increment) {
    if (stops.empty())
        return std::nullopt;
    const std::size_t i = matchingStop(stops, value).value_or(0);
    return increment ? std::min(i + 1, stops.size() - 1) : (i == 0 ? 0 : i - 1);
}

} // namespace nokto
