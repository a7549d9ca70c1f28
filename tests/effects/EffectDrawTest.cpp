/*
 * Draws single frames of the wake effects into a small bitmap and checks their pixels. render()
 * makes each frame from nothing but its arguments and a shared scene, so frames can be drawn in
 * any order and compared. The first tests hold every effect to the same rules: its end states, and
 * black that grows going dark and shrinks waking. The later ones check single effects at chosen
 * moments, and the grid of cells in the scene.
 */
#include "effects/Canvas.h"
#include "effects/EffectDraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace nokto {
namespace {
namespace effect_draw_test {

using Phase = EffectDraw::Phase;

constexpr int W = 320;
constexpr int H = 180;
constexpr std::uint32_t opaqueBlack = 0xFF000000u;

std::string name(WakeEffect effect, Phase phase) {
    return std::string(rawValue(effect)) + (phase == Phase::dark ? " dark" : " light");
}

// The scene is given only the size, so one is built on the first call and shared by all frames.
// The image starts fully clear, so whatever it shows was drawn by this one call.
Image render(WakeEffect effect, Phase phase, double progress, Point wake = {W / 2.0, H / 2.0}) {
    static const EffectDraw::Scene scene(W, H);
    Image image(W, H, 0);
    Canvas canvas(image);
    EffectDraw::draw(canvas, effect, phase, W, H, scene, progress, wake, 0.0);
    return image;
}

// The share of the bitmap that is hidden, each pixel weighed by its alpha.
double coverage(const Image& image) {
    // The alpha is the top byte of a pixel. A bitmap with alpha 51 all over gives 51 / 255 = 0.2.
    double sum = 0;
    for (std::uint32_t p : image.pixels)
        sum += double(p >> 24);
    return sum / (255.0 * double(image.pixels.size()));
}

int countPixels(const Image& image, std::uint32_t value) {
    int n = 0;
    for (std::uint32_t p : image.pixels)
        n += p == value ? 1 : 0;
    return n;
}

// Compares whole pixel values, so a clear pixel must be 0 with no colour left over. It fits only
// images of W x H, such as render() returns.
bool allPixels(const Image& image, std::uint32_t value) { return countPixels(image, value) == W * H; }

TEST(EffectDrawTest, EveryEffectEndsBlackGoingDarkAndClearWaking) {
    for (WakeEffect effect : allWakeEffects) {
        EXPECT_TRUE(allPixels(render(effect, Phase::dark, 1), opaqueBlack)) << name(effect, Phase::dark);
        EXPECT_TRUE(allPixels(render(effect, Phase::light, 1), 0)) << name(effect, Phase::light);
        // Going dark starts from the unchanged screen; instant has no start and is black at once.
        const std::uint32_t start = effect == WakeEffect::instant ? opaqueBlack : 0;
        EXPECT_TRUE(allPixels(render(effect, Phase::dark, 0), start)) << name(effect, Phase::dark);
    }
}

TEST(EffectDrawTest, CoverageOnlyGrowsGoingDarkAndOnlyShrinksWaking) {
    // Glows fade while the black moves on; they may take back a hair of the picture, never more.
    const double slack = 1e-3;
    for (WakeEffect effect : allWakeEffects)
        for (Phase phase : {Phase::dark, Phase::light}) {
            // From these values the first frame passes whatever it shows, which instant needs: it
            // is clear from the start when waking.
            double previous = phase == Phase::dark ? 0.0 : 1.0;
            for (int i = 0; i <= 40; ++i) {
                const double t = i / 40.0;
                const double c = coverage(render(effect, phase, t));
                if (phase == Phase::dark)
                    EXPECT_GE(c, previous - slack) << name(effect, phase) << " at " << t;
                else
                    EXPECT_LE(c, previous + slack) << name(effect, phase) << " at " << t;
                // Each frame is compared with the one before, not with the extreme so far, so the
                // slack applies anew at each step. It amounts to about 58 opaque pixels of the
                // 57,600.
                previous = c;
            }
        }
}

TEST(EffectDrawTest, FramesAtTheEdgesOfThePhase) {
    enum class Expect { black, clear };
    struct Row {
        WakeEffect effect;
        Phase phase;
        double progress;
        Expect expect;
    };
    // Close to its ends a phase must already draw the end state on every pixel, so that no stray
    // strip or speck shows there.
    const Row rows[] = {
        {WakeEffect::dissolve, Phase::light, 0, Expect::black},
        {WakeEffect::snap, Phase::light, 0, Expect::black}, // every cell still black, no speck yet
        {WakeEffect::melt, Phase::dark, 0.001, Expect::clear},
        {WakeEffect::melt, Phase::dark, 0.999, Expect::black},
        {WakeEffect::melt, Phase::light, 0.9995, Expect::clear},
        {WakeEffect::tv, Phase::dark, 0.001, Expect::clear},
        {WakeEffect::tv, Phase::dark, 0.999, Expect::black},
        {WakeEffect::tv, Phase::light, 0.001, Expect::black},
        {WakeEffect::eclipse, Phase::dark, 0.995, Expect::black},
        {WakeEffect::blackhole, Phase::light, 0, Expect::black},
        {WakeEffect::instant, Phase::light, 0, Expect::clear},
        // Progress outside 0...1 draws as its nearest end.
        {WakeEffect::melt, Phase::dark, 1.3, Expect::black},
        {WakeEffect::snap, Phase::dark, -0.2, Expect::clear},
        {WakeEffect::dissolve, Phase::light, 1.3, Expect::clear},
        {WakeEffect::ink, Phase::dark, 1.3, Expect::black},
    };
    for (const Row& row : rows) {
        const std::uint32_t value = row.expect == Expect::black ? opaqueBlack : 0;
        EXPECT_TRUE(allPixels(render(row.effect, row.phase, row.progress), value))
            << name(row.effect, row.phase) << " at " << row.progress;
    }
}

TEST(EffectDrawTest, FadeCoversWithTheSquareOfItsProgress) {
    // Half-way through, both phases leave the same share of black, so one expected value serves
    // the two.
    for (Phase phase : {Phase::dark, Phase::light}) {
        const Image half = render(WakeEffect::fade, phase, 0.5);
        // Black at alpha 0.25, premultiplied: 64 of 255 (63.75 rounded either way).
        const std::uint32_t alpha = half.pixel(W / 2, H / 2) >> 24;
        EXPECT_NEAR(double(alpha), 63.75, 0.8);
        // The fade is even, with one value all over and no colour under the alpha.
        EXPECT_TRUE(allPixels(half, half.pixel(0, 0)));
        EXPECT_EQ(half.pixel(0, 0) & 0xFFFFFFu, 0u);
    }
    // 0.8 x 0.8 = 0.64, or 163.2 of 255. This second point tells the square from other curves that
    // pass through 0.25 at the middle.
    EXPECT_NEAR(double(render(WakeEffect::fade, Phase::dark, 0.8).pixel(0, 0) >> 24), 0.64 * 255, 0.8);
}

TEST(EffectDrawTest, MeltLeavesNoStripOnItsLastFrames) {
    // The wave runs up to a sixth of the width behind the front; on the last frames of going dark (and the
    // first of waking) the black must already reach the right edge on every row.
    struct Row {
        Phase phase;
        double progress;
    };
    // The moments come in mirrored pairs: 0.99 of going dark with 0.01 of waking, and 0.998 with
    // 0.002. A sixth of the width is about 53 pixels, a strip that would be easy to see.
    for (const Row& row : {Row{Phase::dark, 0.99}, Row{Phase::dark, 0.998}, Row{Phase::light, 0.01},
                           Row{Phase::light, 0.002}}) {
        const Image frame = render(WakeEffect::melt, row.phase, row.progress);
        for (int y = 0; y < H; ++y)
            ASSERT_EQ(frame.pixel(W - 1, y) >> 24, 255u) << "row " << y << " at " << row.progress;
    }
}

TEST(EffectDrawTest, EclipseComesFromTheCornerGoingDarkAndOpensAtTheWakePoint) {
    const Point left{20, 150}, right{300, 30};
    // Going dark ignores the wake point.
    EXPECT_EQ(render(WakeEffect::eclipse, Phase::dark, 0.5, left).pixels,
              render(WakeEffect::eclipse, Phase::dark, 0.5, right).pixels);
    // At 0.4 the corner at (319, 0) is covered and the opposite one at (0, 179) is untouched,
    // which fixes the direction of travel.
    const Image darkening = render(WakeEffect::eclipse, Phase::dark, 0.4, left);
    EXPECT_EQ(darkening.pixel(W - 1, 0), opaqueBlack);
    EXPECT_EQ(darkening.pixel(0, H - 1), 0u);

    // Waking does use the point: the picture is back there while the far corner is still black.
    const Image waking = render(WakeEffect::eclipse, Phase::light, 0.3, left);
    EXPECT_EQ(waking.pixel(int(left.x), int(left.y)), 0u);
    EXPECT_EQ(waking.pixel(W - 1, 0), opaqueBlack);
}

TEST(EffectDrawTest, BlackHoleFromACornerReachesTheOppositeCorner) {
    // A corner is the hardest start for reach: the opposite corner is about 367 pixels away,
    // against 184 from the default centre. It must still be covered by 0.97, before the phase
    // ends.
    const Point corner{0, 0};
    const Image midway = render(WakeEffect::blackhole, Phase::dark, 0.5, corner);
    EXPECT_EQ(midway.pixel(0, 0), opaqueBlack);
    EXPECT_LT(midway.pixel(W - 1, H - 1) >> 24, 255u);
    EXPECT_EQ(render(WakeEffect::blackhole, Phase::dark, 0.97, corner).pixel(W - 1, H - 1), opaqueBlack);
}

TEST(EffectDrawTest, SceneLaysCellsRowByRow) {
    struct Row {
        double width, height;
        double cs;
        std::size_t columns, rows;
    };
    // 1080 / 50 = 21.6 and 1920 / 21.6 = 88.9, which rounds up to 89 columns. In the second row
    // 100 / 3 = 33.3 and 50 / 3 = 16.7 round up to 34 and 17, so the grid covers the far edges
    // too.
    const Row rows[] = {
        {1920, 1080, 21.6, 89, 50},
        {100, 50, 3, 34, 17},
        {0, 0, 3, 1, 1}, // sizes count as at least one pixel
    };
    for (const Row& row : rows) {
        const EffectDraw::Scene scene(row.width, row.height);
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_DOUBLE_EQ(scene.cs, row.cs);
        // Has to hold before the indexing below, as it also rules out an empty list.
        ASSERT_EQ(scene.cells.size(), row.columns * row.rows);
        // The second cell lies one step to the right, which would not be so if the cells ran
        // column by column. The remainder turns index 1 into 0 for the grid of a single cell.
        EXPECT_DOUBLE_EQ(scene.cells[1 % scene.cells.size()].x, row.columns > 1 ? row.cs : 0.0);
        EXPECT_DOUBLE_EQ(scene.cells.back().y, row.cs * double(row.rows - 1));
        for (const EffectDraw::Cell& cell : scene.cells) {
            // h2 must stay below 1, while s may reach its upper bound. ASSERT stops at the first
            // bad cell, where EXPECT could report thousands: the largest grid has 89 x 50 = 4,450.
            ASSERT_GE(cell.h2, 0.0);
            ASSERT_LT(cell.h2, 1.0);
            ASSERT_GE(cell.s, 0.0);
            ASSERT_LE(cell.s, 0.62);
        }
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
