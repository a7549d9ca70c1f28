#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace nokto {

// Statistics of a run of sample points: average level, standard deviation, and the average change against
// the previous sample (0 without one).
struct LineStats {
    double mean = 0;
    double spread = 999;
    double motion = 999;

    // A bar's level: grey (neither black nor bright), uniform and still.
    bool isFlatGrey() const { return mean >= 14 && mean <= 124 && spread <= 0.5 && motion <= 0.25; }
    // Two runs seen as one: their average level, the larger spread and motion.
    static LineStats combined(const LineStats& a, const LineStats& b);
};

// A bar row that may be made of two flat grey halves (a split player); `levels` holds them when it is.
struct RowLevel {
    LineStats stats;
    std::optional<std::pair<double, double>> levels;
};

// How a run is measured: on its own, or against the level of a bar it should continue.
enum class LineMode { free, matching };

// Line statistics of one luma sample, against an optional previous sample of the same size. Rows are
// measured over a span of columns; windows of a span are given in percent of it.
class LumaLines {
public:
    LumaLines(const std::uint8_t* sample, const std::uint8_t* previous, int width, int height)
        : m_sample(sample), m_previous(previous), m_width(width), m_height(height) {}

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The points of row `row` from column `from` up to `to`, clipped to the row.
    LineStats rowRun(int row, int from, int to) const;
    // The points of column `column` from row `from` up to `to`, clipped to the column.
    LineStats columnRun(int column, int from, int to) const;
    // The `p`-`q` % window of the span of `count` columns from `start`, in row `row`.
    LineStats rowWindow(int row, int start, int count, int p, int q) const;

    // A row over the span [start, end) of `count` columns, with fallbacks for rows partly covered by a
    // logo or moving content: its right part, then a consensus of three windows.
    LineStats rowStats(int row, double expected, LineMode mode, int start, int count, int end) const;
    // A column over its middle rows; in matching mode, windows of it when the whole run is not uniform.
    LineStats columnStats(int column, double expected, LineMode mode) const;
    // A row's statistics, accepting a row of two flat grey halves when the video is squarish.
    RowLevel twoLevelRow(int row, int start, int count, int end, bool squarish) const;
    // Whether a row repeats a two-level bar with levels `level1` and `level2`; its statistics when it does.
    std::optional<LineStats> matchesTwoLevel(int row, double level1, double level2, int start, int count) const;

private:
    template <class PointAt>
    LineStats run(int from, int to, PointAt pointAt) const;

    const std::uint8_t* m_sample;
    const std::uint8_t* m_previous;
    int m_width;
    int m_height;
};

} // namespace nokto
