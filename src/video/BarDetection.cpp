/*
 * Walks inward from each edge of a luma sample, counting the lines that repeat the flat grey level
 * found there, then decides whether opposite sides together are bars. Columns are scanned first,
 * because the rows are then measured over the columns left between them. The scans count in sample
 * lines; the decisions compare levels, depths and contrast of both sides, convert to points and
 * fill one shared set of insets, which a last test of the remaining size and shape can still
 * empty.
 */
#include "video/BarDetection.h"

#include "video/LumaLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace nokto {

namespace {

bool isGreyLevel(double mean) { return mean >= 14 && mean <= 124; }

// What the scan of one side found: the bar's depth in sample lines, the first bar's statistics, the last
// bar's (the second of two stacked bars, else the same) with its levels when it is two-level.
struct SideBar {
    // Counted from the edge, artefact lines included, so it is also the index of the first line
    // past the bar; 0 means no bar.
    int depth = 0;
    LineStats first;
    LineStats last;
    std::optional<std::pair<double, double>> lastLevels;
    bool stacked = false;
};

// The pillarbox columns and the picture columns between them.
struct ColumnBars {
    int left = 0;
    int right = 0;
    LineStats leftLevel;
    LineStats rightLevel;
    int contentStart = 0;
    // One past the last picture column, and kept above `contentStart`, so `contentCount()` is at
    // least 1.
    int contentEnd = 1;
    int contentCount() const { return contentEnd - contentStart; }
};

// Holds only the input and its measures: the scans return what they find, and the insets are
// passed along and filled by the decisions.
class BarDetector {
public:
    // Two units meet here: `m_w` and `m_h` count sample lines, `m_W` and `m_H` are points of the
    // video rectangle.
    BarDetector(const LumaLines& lines, const WindowRect& video)
        : m_lines(lines), m_w(lines.width()), m_h(lines.height()), m_W(video.width), m_H(video.height) {
        // A height under one point is not divided by. A 4:3 player (1.33) is squarish and gets
        // wider tolerances later; a 16:9 one (1.78) is not.
        const double ratio = m_H < 1 ? m_W : m_W / m_H;
        m_squarish = ratio >= 0.8 && ratio < 1.55;
    }

    BarInsets detect() const {
        const ColumnBars columns = scanColumns();
        BarInsets insets;
        // The column scan narrows the rows below even when this decision refuses the pillarbox, as
        // `columns` is passed on unchanged.
        const bool pillarbox = decidePillarbox(columns, insets);
        const SideBar top = scanRows(columns, true);
        const SideBar bottom = scanRows(columns, false);
        decideLetterbox(columns, top, bottom, pillarbox, insets);
        return finalCheck(insets);
    }

private:
    // --- Lines counted from an edge ---------------------------------------------------------------------
    int columnFromEdge(int i, bool fromLeft) const { return fromLeft ? i : m_w - 1 - i; }
    int rowFromEdge(int i, bool fromTop) const { return fromTop ? i : m_h - 1 - i; }
    // A side is followed over at most 42% of the lines, 42 of 100. A bar that reaches this limit
    // has no inner end in sight, and the decisions refuse it.
    int columnLimit() const { return int(std::floor(0.42 * m_w)); }
    int rowLimit() const { return int(std::floor(0.42 * m_h)); }

    // How many lines at an edge are artefacts (a dark rim, a line unlike the bar behind it); at most three.
    static int skipArtefacts(int limit, const std::function<LineStats(int)>& line) {
        int count = 0;
        for (int i = 0; i < std::min(3, limit); ++i) {
            const LineStats here = line(i);
            bool artefact = false;
            for (int j = i + 1; j <= std::min(limit - 1, 3); ++j) {
                const LineStats ahead = line(j);
                if (ahead.isFlatGrey()) {
                    artefact = here.mean < 14 && here.spread <= 3.5;
                    break;
                }
            }
            if (!artefact && i + 2 < limit) {
                // The two lines behind must agree with each other first; otherwise there is no bar
                // level to call this line different from.
                const LineStats next = line(i + 1);
                const LineStats after = line(i + 2);
                if (next.isFlatGrey() && after.isFlatGrey() && std::fabs(next.mean - after.mean) <= 1)
                    artefact = std::fabs(here.mean - next.mean) > 1 || here.spread > 0.5;
            }
            if (!artefact)
                break;
            count = i + 1;
        }
        return count;
    }

    // A soft edge between bar and picture (a dark anti-aliased line before a clear change) joins the bar.
    static bool softEdge(const LineStats& edge, const LineStats& inward) {
        // An edge of mean 10 and spread 2 before a line of mean 30 and spread 1 joins, as 1 + 20
        // reaches 12.
        return edge.mean < 18 && edge.spread <= 8 && inward.spread + std::fabs(inward.mean - edge.mean) >= 12;
    }

    // --- Left and right ---------------------------------------------------------------------------------
    LineStats column(int index) const { return m_lines.columnStats(index, 0, LineMode::free); }

    std::pair<int, LineStats> scanColumnSide(bool fromLeft) const {
        const int limit = columnLimit();
        const auto line = [&](int i) { return column(columnFromEdge(i, fromLeft)); };
        const int a = skipArtefacts(limit, line);
        // The first line after the artefacts sets the level for the whole side.
        const LineStats level = line(a);
        if (!level.isFlatGrey())
            return {0, level};
        int depth = a;
        while (depth < limit) {
            // Each line is compared with that fixed level, not with its neighbour, so a slow
            // gradient cannot drift into the bar: from 40, a mean of 41 still belongs and 41.5
            // ends it.
            const LineStats s = m_lines.columnStats(columnFromEdge(depth, fromLeft), level.mean, LineMode::matching);
            if (!s.isFlatGrey() || std::fabs(s.mean - level.mean) > 1)
                break;
            ++depth;
        }
        if (depth == a)
            return {0, level};
        // At the limit no soft edge is added, so the depth stays equal to the limit and is
        // recognised as unbounded.
        if (depth < limit && softEdge(line(depth), line(std::min(depth + 1, m_w - 1))))
            ++depth;
        return {depth, level};
    }

    ColumnBars scanColumns() const {
        ColumnBars bars;
        std::tie(bars.left, bars.leftLevel) = scanColumnSide(true);
        std::tie(bars.right, bars.rightLevel) = scanColumnSide(false);
        bars.contentStart = bars.left;
        bars.contentEnd = std::max(bars.left + 1, m_w - bars.right);
        return bars;
    }

    // --- Top and bottom ---------------------------------------------------------------------------------
    RowLevel rowLevel(int row, const ColumnBars& c) const {
        return m_lines.twoLevelRow(row, c.contentStart, c.contentCount(), c.contentEnd, m_squarish);
    }

    // Whether a row continues a bar of the given level.
    bool rowContinues(int row, const RowLevel& level, const ColumnBars& c) const {
        // A row with two levels has to match both of them; comparing its overall mean would also
        // accept a plain row of the average level.
        if (level.levels)
            return m_lines
                .matchesTwoLevel(row, level.levels->first, level.levels->second, c.contentStart, c.contentCount())
                .has_value();
        const LineStats s = m_lines.rowStats(row, level.stats.mean, LineMode::matching, c.contentStart,
                                             c.contentCount(), c.contentEnd);
        return s.isFlatGrey() && std::fabs(s.mean - level.stats.mean) <= 1;
    }

    // The index after the last row, from `from`, that continues the bar; `from` itself when none does.
    int extendRows(int from, bool fromTop, const RowLevel& level, const ColumnBars& c) const {
        int depth = from;
        while (depth < rowLimit() && rowContinues(rowFromEdge(depth, fromTop), level, c))
            ++depth;
        return depth;
    }

    SideBar scanRows(const ColumnBars& c, bool fromTop) const {
        const int limit = rowLimit();
        const auto line = [&](int i) { return rowLevel(rowFromEdge(i, fromTop), c).stats; };
        const int a = skipArtefacts(limit, line);
        const RowLevel level = rowLevel(rowFromEdge(a, fromTop), c);
        // Depth 0 with the measured level is what every early return below hands back.
        SideBar side{0, level.stats, level.stats, level.levels, false};
        if (!level.stats.isFlatGrey() || a >= limit)
            return side;
        const int end = extendRows(a, fromTop, level, c);
        if (end == a)
            return side;
        side.depth = end;
        // This comes before the soft edge test, which must look at the end of the whole stack and
        // not at the seam between its two bars.
        if (m_squarish)
            findStackedBar(side, level, fromTop, c);
        if (side.depth < limit) {
            const auto plainRow = [&](int i) {
                return m_lines.rowStats(rowFromEdge(std::min(i, m_h - 1), fromTop), 0, LineMode::free, c.contentStart,
                                        c.contentCount(), c.contentEnd);
            };
            if (softEdge(plainRow(side.depth), plainRow(side.depth + 1)))
                ++side.depth;
        }
        return side;
    }

    // A second bar of another level right after the first (a player's own bar under the picture's): the
    // side then reaches to its end and reports its level.
    void findStackedBar(SideBar& side, const RowLevel& firstLevel, bool fromTop, const ColumnBars& c) const {
        const int limit = rowLimit();
        // The second try skips one row, which may be a blend of the two bars.
        for (const int candidate : {side.depth, side.depth + 1}) {
            if (limit - candidate <= 4)
                continue;
            const RowLevel level = rowLevel(rowFromEdge(candidate, fromTop), c);
            const LineStats& s = level.stats;
            if (s.motion > 0.25 || !isGreyLevel(s.mean) || s.spread > 0.25)
                continue;
            const bool otherLevel = std::fabs(s.mean - firstLevel.stats.mean) > 1;
            const bool otherKind = level.levels.has_value() != firstLevel.levels.has_value();
            // A row of the same level and kind would be the first bar again, not a second one.
            if (!otherLevel && !otherKind)
                continue;
            const int end = extendRows(candidate, fromTop, level, c);
            // The second bar needs at least four rows and an end before the limit; otherwise the
            // side keeps the depth of its first bar.
            if (end < limit && end - candidate > 3) {
                side.depth = end;
                side.last = level.stats;
                side.lastLevels = level.levels;
                side.stacked = true;
                return;
            }
        }
    }

    // --- Edge contrast ----------------------------------------------------------------------------------
    // How much the picture's first lines inside a top or bottom bar differ from the bar.
    double rowContrast(const SideBar& side, bool fromTop, const ColumnBars& c) const {
        // The row at `depth` itself is passed over, since it may still mix bar and picture; the
        // two after it are measured.
        const std::array<int, 2> rows{rowFromEdge(std::min(side.depth + 1, m_h - 1), fromTop),
                                      rowFromEdge(std::min(side.depth + 2, m_h - 1), fromTop)};
        const int start = c.contentStart;
        const int count = c.contentCount();
        if (!side.lastLevels || count < 40) {
            double most = 0;
            for (int row : rows) {
                const LineStats s = m_lines.rowStats(row, 0, LineMode::free, start, count, c.contentEnd);
                most = std::max(most, s.spread + std::fabs(s.mean - side.last.mean));
            }
            return most;
        }
        // Each part of the row is compared with its own level, since one common level would show
        // contrast where the bar merely changes from one to the other.
        double first = 0;
        double second = 0;
        for (int row : rows) {
            const LineStats a = m_lines.rowWindow(row, start, count, 10, 42);
            const LineStats b = m_lines.rowWindow(row, start, count, 58, 90);
            first = std::max(first, a.spread + std::fabs(a.mean - side.lastLevels->first));
            second = std::max(second, b.spread + std::fabs(b.mean - side.lastLevels->second));
        }
        // Both parts must stand out: contrasts of 25 and 4 give 4, which falls short of the 10
        // that even clean bars need.
        return std::min(first, second);
    }

    double columnContrast(int depth, const LineStats& level, bool fromLeft) const {
        double most = 0;
        for (int i : {depth + 1, depth + 2}) {
            const LineStats s = column(columnFromEdge(std::min(i, m_w - 1), fromLeft));
            // Texture and difference in level add up: against a bar of 40, a column of mean 46 and
            // spread 5 scores 11, enough for a strict pair (10) but not for a looser one (20).
            most = std::max(most, s.spread + std::fabs(s.mean - level.mean));
        }
        return most;
    }

    // The middle of the picture must not look like the bars, or the "bars" are the picture itself.
    static bool differsFromBars(const LineStats& middle, const LineStats& a, const LineStats& b) {
        // One sign is enough: with bar spreads of 0.2 the middle needs a spread above 3.2, or a
        // mean more than 8 away from one of the bars.
        return middle.spread > std::max(a.spread, b.spread) + 3 || std::fabs(middle.mean - a.mean) > 8 ||
               std::fabs(middle.mean - b.mean) > 8;
    }

    // --- Decisions --------------------------------------------------------------------------------------
    bool decidePillarbox(const ColumnBars& c, BarInsets& insets) const {
        const int limit = columnLimit();
        const LineStats& l = c.leftLevel;
        const LineStats& r = c.rightLevel;
        // Very even bars earn looser limits elsewhere: a single column will do, and their levels
        // may differ by 6, or 64 in a squarish player. Less even ones need two columns and levels
        // within 1.
        const bool strict = l.spread <= 0.25 && r.spread <= 0.25;
        const bool depthsOk = strict ? c.left >= 1 && c.right >= 1 && c.left < limit && c.right < limit
                                     : c.left >= 2 && c.right >= 2 && c.left < limit && c.right < limit &&
                                           l.spread <= 0.35 && r.spread <= 0.35;
        if (!depthsOk || l.motion > 0.25 || r.motion > 0.25)
            return false;
        const double tolerance = strict ? (m_squarish ? 64 : 6) : 1;
        if (std::fabs(l.mean - r.mean) > tolerance)
            return false;
        if (!differsFromBars(column((c.contentStart + c.contentEnd) / 2), l, r))
            return false;
        // From sample columns to points: 10 of 100 columns in a video 1000 points wide are 100
        // points.
        const double lp = c.left * m_W / m_w;
        const double rp = c.right * m_W / m_w;
        const double trimmedRatio = (m_W - lp - rp) / m_H;
        const double contrastLeft = columnContrast(c.left, l, true);
        const double contrastRight = columnContrast(c.right, r, false);
        const double ratio = m_W / m_H;
        // In a 1600 x 900 player, bars of 500 points leave a ratio of 0.67 and pass this shape
        // test, while bars of 100 leave 1.56 and are refused.
        if (ratio >= 1.72 && ratio <= 1.82) {
            // A portrait picture in a 16:9 player: only clean, clearly bounded bars.
            if (!strict || trimmedRatio < 0.5 || trimmedRatio > 1.38 || contrastLeft < 10 || contrastRight < 10)
                return false;
        } else {
            const double required = strict ? 10 : 20;
            if (contrastLeft < required || contrastRight < required)
                return false;
        }
        // The picture should sit near the centre: at 1000 points wide the bars may differ by 80.
        // Bars under 6 points are not worth a cut.
        if (std::fabs(lp - rp) > std::max(0.08 * m_W, 36.0) || std::min(lp, rp) < 6)
            return false;
        // Two points beyond the measured end are cut as well. The insets are written only after
        // the last test, so a refusal leaves them at zero.
        insets.left = lp + 2;
        insets.right = rp + 2;
        return true;
    }

    void decideLetterbox(const ColumnBars& c, const SideBar& top, const SideBar& bottom, bool pillarbox,
                         BarInsets& insets) const {
        const int limit = rowLimit();
        bool strict = top.first.spread <= 0.25 && top.last.spread <= 0.25 && bottom.first.spread <= 0.25;
        // Both sides are needed: a bar at the top alone is never cut.
        if (top.depth <= 1 || bottom.depth <= 1 || top.depth >= limit || bottom.depth >= limit)
            return;
        if (top.first.mean < 14 || bottom.first.mean < 14 || top.first.spread > 0.35 || bottom.first.spread > 0.35 ||
            top.first.motion > 0.25 || bottom.first.motion > 0.25)
            return;
        double tolerance = 1;
        // The bottom's last bar joins the strict test here; if it is uneven, the pair falls back
        // to a tolerance of 1 and the higher contrast below.
        if (strict && bottom.last.spread <= 0.25)
            tolerance = m_squarish ? 64 : 6;
        else
            strict = false;
        if (std::fabs(top.first.mean - bottom.first.mean) > tolerance)
            return;
        // Halfway between the bars: with 100 rows, 12 at the top and 14 at the bottom, this is (12
        // + 86) / 2 = 49.
        const int middleRow = (top.depth + std::max(top.depth + 1, m_h - bottom.depth)) / 2;
        const LineStats middle = m_lines.rowStats(std::min(middleRow, m_h - 1), 0, LineMode::free, c.contentStart,
                                                  c.contentCount(), c.contentEnd);
        if (!differsFromBars(middle, top.first, bottom.first))
            return;
        const double required = strict ? 10 : 20;
        // At 400 points high a squarish player allows a difference of 96 with a stacked bar, 72
        // when strict and 48 otherwise; other shapes allow 24.
        const double allowedDifference =
            m_squarish ? std::max((top.stacked || bottom.stacked ? 0.24 : strict ? 0.18 : 0.12) * m_H, 48.0)
                       : std::max(0.06 * m_H, 18.0);
        const double tp = top.depth * m_H / m_h;
        const double bp = bottom.depth * m_H / m_h;
        // In a wide player without pillarbox bars, a bar deeper than 26% of the height, 234 of 900
        // points, is taken for picture.
        if (m_W / m_H >= 1.55 && !pillarbox && (tp > 0.26 * m_H || bp > 0.26 * m_H))
            return;
        if (rowContrast(top, true, c) < required || rowContrast(bottom, false, c) < required)
            return;
        if (std::fabs(tp - bp) > allowedDifference || std::min(tp, bp) < 6)
            return;
        insets.top = tp + 2;
        insets.bottom = bp + 2;
    }

    // The picture left must be large enough and of a shape pictures have.
    BarInsets finalCheck(const BarInsets& insets) const {
        const double width = m_W - insets.left - insets.right;
        const double height = m_H - insets.top - insets.bottom;
        // A refusal here drops all four insets, including those of a pair that passed its own
        // tests.
        if (width < 120 || height < 120)
            return {};
        if (insets == BarInsets{})
            return insets;
        const double ratio = width / height;
        if (ratio >= 0.4 && ratio <= 2.6)
            return insets;
        // Among these 2.39 reaches furthest beyond the range above: with 12% added it ends near
        // 2.68, so 2.65 passes and 2.7 is refused.
        static constexpr double known[] = {6.0 / 13, 9.0 / 16, 2.0 / 3, 3.0 / 4, 4.0 / 5, 4.0 / 3, 16.0 / 9, 1.85, 21.0 / 9, 2.39};
        for (double k : known)
            if (std::fabs(ratio - k) <= 0.12 * k)
                return insets;
        if (std::fabs(ratio - 1) <= 0.12)
            return insets;
        return {};
    }

    // Only a reference, so the lines must outlive the detector; `detectBars` keeps both within one
    // call.
    const LumaLines& m_lines;
    int m_w;
    int m_h;
    double m_W;
    double m_H;
    bool m_squarish = false;
};

} // namespace

BarInsets detectBars(const std::vector<std::uint8_t>& sample, int width, int height,
                     const std::vector<std::uint8_t>* previous, const WindowRect& video) {
    // The minimum is tested first, so no negative size reaches the casts, and the product is
    // formed in `std::size_t` to keep it from overflowing `int`.
    if (width < 32 || height < 32 || sample.size() != std::size_t(width) * std::size_t(height))
        return {};
    // A sample of another size cannot be compared byte by byte, so it counts as no previous scan.
    const std::uint8_t* before = previous && previous->size() == sample.size() ? previous->data() : nullptr;
    const LumaLines lines(sample.data(), before, width, height);
    return BarDetector(lines, video).detect();
}

} // namespace nokto
