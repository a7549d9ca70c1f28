/*
 * Measures how even, how grey and how still rows and columns of a luma sample are, so that bars
 * can be told from picture. Every measurement ends in one loop that yields mean, spread and motion
 * for a run of points. The row and column methods first try a long run and, when it is not
 * uniform, fall back to shorter windows that may miss a logo. Two-level rows are first recognised
 * by their halves, and the levels found can then be checked against other rows.
 */
#include "video/LumaLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace nokto {

namespace {

bool isGreyLumaLevel(double mean) { return mean >= 14 && mean <= 124; }

// The runs kept by a matching rule, least spread first (ties keep their order), combined when two or more.
std::optional<LineStats> firstTwoBySpread(std::vector<LineStats> kept) {
    if (kept.size() < 2)
        return std::nullopt;
    // A stable sort makes the choice between equally uniform windows repeatable: the one further
    // left or up wins.
    std::stable_sort(kept.begin(), kept.end(), [](const LineStats& a, const LineStats& b) { return a.spread < b.spread; });
    return LineStats::combined(kept[0], kept[1]);
}

} // namespace

LineStats LineStats::combined(const LineStats& a, const LineStats& b) {
    // Taking the larger values means the pair passes a spread or motion limit only when both runs
    // do.
    return {(a.mean + b.mean) / 2, std::max(a.spread, b.spread), std::max(a.motion, b.motion)};
}

template <class PointAt>
LineStats LumaLines::run(int from, int to, PointAt pointAt) const {
    // An empty run keeps the default spread and motion of 999, so it fails every uniformity test
    // instead of dividing by zero.
    if (to <= from)
        return {};
    double sum = 0;
    double squares = 0;
    double change = 0;
    for (int i = from; i < to; ++i) {
        const std::size_t at = pointAt(i);
        const double v = m_sample[at];
        sum += v;
        squares += v * v;
        if (m_previous)
            change += std::abs(int(m_sample[at]) - int(m_previous[at]));
    }
    const double n = to - from;
    const double mean = sum / n;
    // Rounding can push the variance of a uniform run just below zero, where the square root would
    // give NaN; such a run gets spread 0.
    const double variance = squares / n - mean * mean;
    return {mean, variance > 0 ? std::sqrt(variance) : 0, m_previous ? change / n : 0};
}

// Only the ends of the run are clipped. The row itself must lie inside the sample, as it goes
// straight into the index.
LineStats LumaLines::rowRun(int row, int from, int to) const {
    from = std::max(from, 0);
    to = std::min(to, m_width);
    const std::size_t base = std::size_t(row) * std::size_t(m_width);
    return run(from, to, [base](int x) { return base + std::size_t(x); });
}

LineStats LumaLines::columnRun(int column, int from, int to) const {
    from = std::max(from, 0);
    to = std::min(to, m_height);
    const std::size_t width = std::size_t(m_width);
    return run(from, to, [column, width](int y) { return std::size_t(y) * width + std::size_t(column); });
}

LineStats LumaLines::rowWindow(int row, int start, int count, int p, int q) const {
    // Whole-number percentages round down: 12 to 38 % of 50 columns from column 100 covers columns
    // 106 to 118.
    return rowRun(row, start + count * p / 100, start + count * q / 100);
}

// `expected` matters only in matching mode. When no fallback is accepted, the main run is returned
// as it is, so callers must still check its values.
LineStats LumaLines::rowStats(int row, double expected, LineMode mode, int start, int count, int end) const {
    // Leaves out both ends of the span: 80 columns lose 10 on each side, narrow spans 3.
    const int margin = count >= 24 ? count / 8 : 3;
    const LineStats main = rowRun(row, start + margin, end - margin);
    if (main.spread <= 0.5)
        return main;

    // A logo usually sits in the left half of a bar: its right part may still be clean.
    const int rightFrom = start + 45 * count / 100;
    const int rightTo = end - (count >= 30 ? count / 10 : 3);
    // Fewer than 8 points are too few to judge. For 80 columns from 0 the right part is columns 36
    // to 71.
    if (rightTo - rightFrom >= 8) {
        const LineStats right = rowRun(row, rightFrom, rightTo);
        if (mode == LineMode::free && right.isFlatGrey())
            return right;
        if (mode == LineMode::matching && right.spread <= 0.5 && std::fabs(right.mean - expected) <= 1)
            return right;
    }
    if (count < 24)
        return main;

    const LineStats windows[] = {rowWindow(row, start, count, 12, 38), rowWindow(row, start, count, 39, 61),
                                 rowWindow(row, start, count, 62, 88)};
    if (mode == LineMode::free) {
        std::vector<LineStats> kept;
        for (const LineStats& w : windows)
            if (w.isFlatGrey())
                kept.push_back(w);
        // Two flat grey windows must agree within one level; the first such pair from the left
        // wins, whatever its spread.
        for (std::size_t i = 0; i < kept.size(); ++i)
            for (std::size_t j = i + 1; j < kept.size(); ++j)
                if (std::fabs(kept[i].mean - kept[j].mean) <= 1)
                    return LineStats::combined(kept[i], kept[j]);
        return main;
    }
    // With a known level to continue, a window may be less uniform than in free mode, but must lie
    // within 1.5 of that level.
    std::vector<LineStats> kept;
    for (const LineStats& w : windows)
        if (w.spread <= 1 && std::fabs(w.mean - expected) <= 1.5)
            kept.push_back(w);
    return firstTwoBySpread(std::move(kept)).value_or(main);
}

LineStats LumaLines::columnStats(int column, double expected, LineMode mode) const {
    // Skips a fifth at each end: of 90 rows, 18 to 71 are measured.
    const LineStats main = columnRun(column, m_height / 5, m_height - m_height / 5);
    if (mode == LineMode::free || main.spread <= 0.5)
        return main;
    std::vector<LineStats> kept;
    // Two of the three windows must fit, so one spot covered by a logo does not spoil the column.
    for (const auto& [p, q] : {std::pair{12, 38}, std::pair{39, 61}, std::pair{62, 88}}) {
        const LineStats w = columnRun(column, m_height * p / 100, m_height * q / 100);
        if (w.spread <= 2.8 && std::fabs(w.mean - expected) <= 2.8)
            kept.push_back(w);
    }
    return firstTwoBySpread(std::move(kept)).value_or(main);
}

RowLevel LumaLines::twoLevelRow(int row, int start, int count, int end, bool squarish) const {
    // The expected level is passed as 0 because free mode does not read it.
    const LineStats single = rowStats(row, 0, LineMode::free, start, count, end);
    if (single.isFlatGrey() || !squarish || count < 40)
        return {single, std::nullopt};
    const LineStats first = rowWindow(row, start, count, 10, 42);
    const LineStats second = rowWindow(row, start, count, 58, 90);
    const auto level = [](const LineStats& w) {
        return isGreyLumaLevel(w.mean) && w.spread <= 0.25 && w.motion <= 0.25;
    };
    const double apart = std::fabs(first.mean - second.mean);
    // Halves no more than one level apart are not treated as two levels. For halves at 30 and 60
    // the combined mean is 45, which describes neither, so both levels are returned as well.
    if (level(first) && level(second) && apart > 1 && apart <= 64)
        return {LineStats::combined(first, second), std::pair{first.mean, second.mean}};
    return {single, std::nullopt};
}

std::optional<LineStats> LumaLines::matchesTwoLevel(int row, double level1, double level2, int start, int count) const {
    if (count < 40)
        return std::nullopt;
    // Allows slightly more spread than `twoLevelRow` does when it first recognises the halves.
    const auto barLike = [](const LineStats& w) { return isGreyLumaLevel(w.mean) && w.spread <= 0.35 && w.motion <= 0.25; };
    const auto matches = [&](const LineStats& w, double level) { return barLike(w) && std::fabs(w.mean - level) <= 1.2; };
    // The first window of a list that matches the level.
    const auto firstMatching = [&](std::initializer_list<std::pair<int, int>> windows, double level) -> std::optional<LineStats> {
        for (const auto& [p, q] : windows) {
            const LineStats w = rowWindow(row, start, count, p, q);
            if (matches(w, level))
                return w;
        }
        return std::nullopt;
    };
    const LineStats first = rowWindow(row, start, count, 10, 42);
    const LineStats second = rowWindow(row, start, count, 58, 90);
    const bool firstMatches = matches(first, level1);
    const bool secondMatches = matches(second, level2);
    if (firstMatches && secondMatches)
        return LineStats::combined(first, second);
    // One half must match as a whole; the other may then be partly covered, and either its left or
    // its right part is enough. If neither half matches whole, the row is refused.
    if (firstMatches) {
        if (auto part = firstMatching({{58, 72}, {76, 90}}, level2))
            return LineStats::combined(first, *part);
        return std::nullopt;
    }
    if (secondMatches) {
        if (auto part = firstMatching({{10, 24}, {28, 42}}, level1))
            return LineStats::combined(*part, second);
    }
    return std::nullopt;
}

} // namespace nokto
