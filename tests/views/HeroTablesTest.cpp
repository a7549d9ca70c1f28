/*
 * Pins the numbers behind the hero display: a hash that yields repeatable fractions, the tick ring
 * around the orb, the orb's texts, sizes and pointer response, and the star field. The functions
 * are called with plain values and their results compared with constants or with the formula
 * written out, so nothing is painted. The hash comes first because the star tests use it to work
 * out their expected positions, sizes and depths. Times are passed in as arguments, which keeps
 * the motion tests independent of the clock.
 */
#include "ui/BezelTicks.h"
#include "ui/OrbMotion.h"
#include "ui/SkyField.h"
#include "ui/UnitHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace nokto {
namespace {
namespace hero_tables_test {

constexpr double pi = std::numbers::pi;

// For n = −3 the scaled sine is negative. Cutting off its whole part would leave about −0.558,
// while subtracting the floor gives 0.4418, which is why the result can be used directly as a
// fraction.
TEST(UnitHashTest, TakesTheFractionTowardsMinusInfinity) {
    // sin(n × 12.9898) × 43758.5453 minus its floor; n = -3 has a negative product.
    const std::vector<std::pair<long long, double>> cases{
        {0, 0.0}, {1, 0.9216903898}, {2, 0.0572181694}, {8, 0.3291109666}, {-3, 0.4417774114}, {1000000, 0.1692338748}};
    for (const auto& [n, value] : cases)
        EXPECT_NEAR(unitHash(n), value, 1e-6) << n;
    // The range is half open: 0 is allowed and 1 is not, so scaling by a width never lands on the
    // far edge itself.
    for (long long n = -500; n < 500; ++n) {
        const double h = unitHash(n);
        ASSERT_TRUE(h >= 0 && h < 1) << n;
    }
}

// --- Bezel -----------------------------------------------------------------------------------------------------

BezelInput bezel(HeroState state, double progress, int ticks = 48) {
    // Fields not set here keep the defaults of BezelInput; tests that need plain, a hover angle or
    // a flash set them afterwards.
    BezelInput in;
    in.state = state;
    in.progress = progress;
    // The radii expected further down are written with 80, half of this size.
    in.size = 160;
    in.tickCount = ticks;
    return in;
}

TEST(BezelTicksTest, ReadyLightsOneTickAtZeroAndAllAtOneWithTheLeaderWhite) {
    const std::vector<BezelTick> none = bezelTicks(bezel(HeroState::ready, 0));
    ASSERT_EQ(none.size(), 48u);
    EXPECT_DOUBLE_EQ(none[0].angle, -pi / 2) << "tick 0 points straight up";
    // Even at zero progress tick 0 is the white, wide leader, so the ring never looks empty when
    // ready.
    EXPECT_EQ(none[0].hue, TickHue::white);
    EXPECT_DOUBLE_EQ(none[0].width, 2.1);
    EXPECT_EQ(none[1].hue, TickHue::white);
    EXPECT_DOUBLE_EQ(none[1].opacity, 0.11) << "an unlit minor tick";
    EXPECT_DOUBLE_EQ(none[6].opacity, 0.19) << "an unlit major tick";
    EXPECT_DOUBLE_EQ(none[6].width, 1.3);

    const std::vector<BezelTick> all = bezelTicks(bezel(HeroState::ready, 1));
    EXPECT_EQ(all[47].hue, TickHue::white);
    EXPECT_DOUBLE_EQ(all[47].width, 2.1);
    EXPECT_NEAR(all[47].angle, 2 * pi * 47 / 48 - pi / 2, 1e-12) << "just left of the top";
    EXPECT_EQ(all[0].hue, TickHue::accentPale);
    // A lit tick i has opacity 0.35 + 0.6 × (i + 1) / 48, which gives 0.3625 for tick 0 and 0.9375
    // for tick 46. Tick 47 is the leader and has its own look.
    EXPECT_NEAR(all[0].opacity, 0.35 + 0.6 / 48, 1e-12);
    EXPECT_NEAR(all[46].opacity, 0.35 + 0.6 * 47 / 48, 1e-12) << "brightening towards the leader";
    EXPECT_DOUBLE_EQ(all[0].width, 1.6);
    EXPECT_DOUBLE_EQ(all[1].width, 1.25);

    EXPECT_EQ(litTickCount(HeroState::ready, 0.5, 48), 24);
    EXPECT_EQ(litTickCount(HeroState::ready, 2, 48), 48) << "clamped";
    // 1.5 / 48 is exactly 1/32, so the product is exactly 1.5 and no rounding error decides the
    // outcome.
    EXPECT_EQ(litTickCount(HeroState::ready, 1.5 / 48, 48), 2) << "half a tick rounds away from zero";
}

TEST(BezelTicksTest, EachStateHasItsColoursAtProbeTicks) {
    // One expected tick for a state, with or without plain. Paired rows show what plain changes:
    // minor tick 1 in black goes from 0.42 to 0.85 opacity while its width stays 1.15.
    struct Probe {
        HeroState state;
        bool plain;
        int tick;
        TickHue hue;
        double opacity, width;
    };
    const std::vector<Probe> probes{
        {HeroState::black, false, 0, TickHue::accent, 0.72, 1.5},
        {HeroState::black, false, 1, TickHue::accent, 0.42, 1.15},
        {HeroState::black, true, 1, TickHue::accent, 0.85, 1.15},
        {HeroState::paused, false, 12, TickHue::white, 0.22, 1.3},
        {HeroState::paused, false, 13, TickHue::white, 0.11, 1},
        {HeroState::paused, true, 13, TickHue::white, 0.35, 1},
        {HeroState::permission, false, 18, TickHue::amber, 0.82, 1.5},
        {HeroState::permission, false, 19, TickHue::amber, 0.42, 1.15},
        {HeroState::ready, true, 31, TickHue::white, 0.26, 1},
    };
    for (const Probe& k : probes) {
        SCOPED_TRACE(std::string(rawValue(k.state)) + " tick " + std::to_string(k.tick) + (k.plain ? " plain" : ""));
        // A quarter of 48 ticks is 12, so in the ready row tick 31 lies well past the lit part and
        // shows the unlit plain look.
        BezelInput in = bezel(k.state, 0.25);
        in.plain = k.plain;
        // The tick is copied out, because the vector it comes from is gone at the end of this
        // statement.
        const BezelTick t = bezelTicks(in)[std::size_t(k.tick)];
        EXPECT_EQ(t.hue, k.hue);
        EXPECT_DOUBLE_EQ(t.opacity, k.opacity);
        EXPECT_DOUBLE_EQ(t.width, k.width);
    }
}

TEST(BezelTicksTest, ThePointerPullsTicksNearItsDirectionAndWrapsAcrossTheTop) {
    BezelInput in = bezel(HeroState::paused, 0);
    const std::vector<BezelTick> rest = bezelTicks(in);
    // With half the size at 80, major ticks start at 85.7 and minor ones at 87.5, and both end at
    // 98.3.
    EXPECT_DOUBLE_EQ(rest[0].innerRadius, 1.04 * 80 + 2.5) << "a major tick starts at the inner radius";
    EXPECT_DOUBLE_EQ(rest[1].innerRadius, 1.04 * 80 + 2.5 + 1.8) << "a minor one further out";
    EXPECT_DOUBLE_EQ(rest[0].outerRadius, 1.26 * 80 - 2.5);

    in.hoverAngle = -pi / 2;
    const std::vector<BezelTick> hovered = bezelTicks(in);
    const double v0 = hoverWeight(hovered[0].angle, -pi / 2, 48);
    // The weight falls as a raised cosine over 4.5 spacings, 0.589 radians, with its peak 0.06
    // radians away from the pointer. Tick 0 is exactly under the pointer, so it gets (1 + cos
    // 0.32) / 2, about 0.975, not 1.
    EXPECT_NEAR(v0, (1 + std::cos(pi * 0.06 / (4.5 / 48 * 2 * pi))) / 2, 1e-12);
    EXPECT_GT(v0, hoverWeight(hovered[1].angle, -pi / 2, 48)) << "strongest just clockwise of the pointer";
    // The raw angles of tick 47 and the pointer differ by 352.5°. Only when the difference is
    // wrapped to 7.5° does the tick come within reach.
    EXPECT_GT(hoverWeight(hovered[47].angle, -pi / 2, 48), 0.5) << "the pull wraps across the top";
    // Four spacings are 0.524 radians, and even with the 0.06 offset added, 0.584 is still inside
    // the reach of 0.589. Five spacings are 0.654, and with 0.06 taken off, 0.594 is outside, so
    // ticks 43 and 5 get exactly zero.
    EXPECT_GT(hoverWeight(hovered[44].angle, -pi / 2, 48), 0);
    EXPECT_EQ(hoverWeight(hovered[43].angle, -pi / 2, 48), 0) << "nothing beyond four and a half spacings";
    EXPECT_EQ(hoverWeight(hovered[5].angle, -pi / 2, 48), 0);
    EXPECT_NEAR(hovered[0].outerRadius, rest[0].outerRadius + 2.2 * v0, 1e-12);
    EXPECT_GT(hovered[0].opacity, rest[0].opacity);
    EXPECT_LT(hovered[1].innerRadius, rest[1].innerRadius) << "minor ticks lengthen inwards";
    // Tick 24 is opposite the pointer. Its weight is exactly zero, so the radius can be compared
    // without a tolerance.
    EXPECT_EQ(hovered[24].outerRadius, rest[24].outerRadius);

    in.plain = true;
    for (const BezelTick& t : bezelTicks(in))
        ASSERT_EQ(t.outerRadius, rest[0].outerRadius) << "plain ignores the pointer";
}

TEST(BezelTicksTest, AFlashLightsEveryTickAndTheRingsButNotInPlainAndNoTicksDrawNothing) {
    BezelInput in = bezel(HeroState::paused, 0);
    in.flash = 1;
    for (const BezelTick& t : bezelTicks(in)) {
        ASSERT_EQ(t.hue, TickHue::accentPale);
        ASSERT_DOUBLE_EQ(t.opacity, 1);
        ASSERT_GE(t.width, 1.8);
    }
    EXPECT_DOUBLE_EQ(bezelRings(1, false).outerOpacity, 0.36);
    EXPECT_DOUBLE_EQ(bezelRings(1, false).innerOpacity, 0.2);
    EXPECT_DOUBLE_EQ(bezelRings(1, true).outerOpacity, 0.45);
    // The flash is still 1 here, so the white tick shows that plain overrides it.
    in.plain = true;
    EXPECT_EQ(bezelTicks(in)[0].hue, TickHue::white);
    in.tickCount = 0;
    EXPECT_TRUE(bezelTicks(in).empty());
}

// --- Orb button --------------------------------------------------------------------------------------------------

TEST(OrbMotionTest, TheSparkLeansTowardsThePointerWithinFourteenDegrees) {
    // atan2(0, 0) is 0, so a pointer at the centre counts as one pointing right. The four results
    // fit 0.22 per degree measured from −50° and wrapped to half a turn: 50 × 0.22 = 11, −40 ×
    // 0.22 = −8.8, and 140 × 0.22 = 30.8, which is limited to 14.
    EXPECT_NEAR(orbSparkOffset(std::atan2(0.0, 0.0)), 11, 1e-12) << "pointer at the centre";
    EXPECT_NEAR(orbSparkOffset(-pi / 2), -8.8, 1e-12) << "straight above";
    EXPECT_NEAR(orbSparkOffset(pi), -14, 1e-12) << "left edge: −28.6 limited";
    EXPECT_NEAR(orbSparkOffset(pi / 2), 14, 1e-12);
}

TEST(OrbMotionTest, SizesAtOneHundredSixtyAndEightyPoints) {
    const OrbMetrics big = orbMetrics(160, false);
    EXPECT_NEAR(big.side, 211.2, 1e-9);
    EXPECT_NEAR(big.titleSize, 30.4, 1e-9);
    EXPECT_NEAR(orbMetrics(160, true).titleSize, 16.8, 1e-9);
    EXPECT_NEAR(big.captionSize, 12, 1e-9);
    EXPECT_NEAR(big.pauseSize, 32, 1e-9);
    const OrbMetrics small = orbMetrics(80, false);
    // In proportion to the large orb these would be 15.2, 6 and 8.4, so 22, 10 and 13 are lower
    // limits that keep the text readable.
    EXPECT_DOUBLE_EQ(small.titleSize, 22);
    EXPECT_DOUBLE_EQ(small.captionSize, 10);
    EXPECT_DOUBLE_EQ(orbMetrics(80, true).titleSize, 13);
}

TEST(OrbMotionTest, TextsByStateHoverAndActionTitle) {
    EXPECT_EQ(orbTexts(HeroState::ready, 0, false, std::nullopt).title, "0:00");
    EXPECT_EQ(orbTexts(HeroState::ready, 65, false, std::nullopt).title, "1:05");
    // Minutes run on past 59; there is no hour field.
    EXPECT_EQ(orbTexts(HeroState::ready, 3600, false, std::nullopt).title, "60:00");
    const OrbTexts ready = orbTexts(HeroState::ready, 65, false, std::nullopt);
    EXPECT_EQ(ready.caption, "Click to black out");
    // The resting identity names the state and not the time, so it stays the same while the clock
    // counts. The hover identity contains the title and changes with it.
    EXPECT_EQ(ready.identity, "orb.rest.ready");
    const OrbTexts over = orbTexts(HeroState::ready, 65, true, std::nullopt);
    EXPECT_EQ(over.title, "Black out now");
    EXPECT_FALSE(over.caption);
    EXPECT_EQ(over.identity, "orb.hover.Black out now");

    const OrbTexts paused = orbTexts(HeroState::paused, 0, false, std::nullopt);
    EXPECT_TRUE(paused.pauseSymbol);
    EXPECT_TRUE(paused.title.empty());
    EXPECT_EQ(paused.caption, "Click to resume");
    const OrbTexts resume = orbTexts(HeroState::paused, 0, true, std::nullopt);
    EXPECT_FALSE(resume.pauseSymbol);
    EXPECT_EQ(resume.title, "Resume");
    EXPECT_FALSE(resume.caption);

    const OrbTexts action = orbTexts(HeroState::ready, 65, false, std::string("Wake now"));
    EXPECT_EQ(action.title, "Wake now");
    EXPECT_FALSE(action.caption);
    EXPECT_EQ(action.tooltip, "Black out now") << "the tooltip keeps the state's own words";
    // In the paused state an action title does not displace the pause symbol while the pointer is
    // away.
    EXPECT_TRUE(orbTexts(HeroState::paused, 0, false, std::string("Go")).pauseSymbol);
    EXPECT_EQ(orbTexts(HeroState::permission, 0, false, std::nullopt).caption, "one switch");
    EXPECT_EQ(orbTexts(HeroState::permission, 0, true, std::nullopt).title, "Allow…");
}

TEST(OrbMotionTest, HoverUpdatesKeepToTheTickGridAndQuietMotionOnlyHovers) {
    // A rate of 10 is treated as 24, the lowest rate used, so its bounds below are 23 and 25.
    for (int fps : {10, 24, 60, 120}) {
        OrbMotion motion;
        int accepted = 0;
        double lastTick = -1;
        // A pointer moving every millisecond for one second.
        for (int ms = 0; ms <= 1000; ++ms) {
            motion.pointerAt(10 + ms % 50, 20, 211.2, true, fps, 100 + ms / 1000.0);
            // Accepted updates are counted by the change of lastHoverTick, because the pointer
            // moves on every call and the return value is not looked at. The margin of one covers
            // the grid points at both ends of the second.
            if (motion.lastHoverTick != lastTick) {
                ++accepted;
                lastTick = motion.lastHoverTick;
            }
        }
        EXPECT_LE(accepted, std::max(fps, 24) + 1) << fps;
        EXPECT_GE(accepted, std::max(fps, 24) - 1) << fps;
    }
    OrbMotion quiet;
    // With motion off the first call still reports a change, since hovered turns on, but the angle
    // and the spark stay at rest. The return value tells whether anything needs publishing, which
    // is why a second leave gives false.
    EXPECT_TRUE(quiet.pointerAt(0, 0, 100, false, 60, 5));
    EXPECT_TRUE(quiet.hovered);
    EXPECT_FALSE(quiet.hoverAngle);
    EXPECT_EQ(quiet.sparkOffset, 0);
    EXPECT_FALSE(quiet.pointerAt(1, 1, 100, false, 60, 6)) << "nothing new to publish";
    EXPECT_TRUE(quiet.pointerLeft());
    EXPECT_FALSE(quiet.pointerLeft());
}

// --- Sky -------------------------------------------------------------------------------------------------------

TEST(SkyFieldTest, StarsFollowTheHashAndTheFirstEightAreHeroes) {
    const std::vector<SkyStar> stars = makeSkyStars(20, 920, 760);
    ASSERT_EQ(stars.size(), 20u);
    // Star i draws its values from hash inputs around 7 × i: 71 is 7 × 10 + 1 for a radius, 27 and
    // 29 are 7 × 3 + 6 and + 8 for a position. Changing an offset rearranges the sky. The first
    // eight stars have radii from 1.8 to 2.4; squaring the hash makes the others mostly small,
    // from 0.6 up to 1.8.
    EXPECT_NEAR(stars[0].r, 0.6 * unitHash(1) + 1.8, 1e-12);
    EXPECT_NEAR(stars[10].r, 1.2 * std::pow(unitHash(71), 2) + 0.6, 1e-12);
    EXPECT_NEAR(stars[3].x0, 920 * unitHash(27), 1e-9);
    EXPECT_NEAR(stars[3].y, 760 * unitHash(29), 1e-9);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // The speed lies between 2 and 7, and the limits 3.67 and 5.33 cut that range into three
        // nearly equal bands, one for each depth.
        const double speed = 5 * unitHash(7LL * long(i) + 3) + 2;
        EXPECT_EQ(stars[i].depth, speed < 3.67 ? 0 : speed < 5.33 ? 1 : 2);
        EXPECT_EQ(stars[i].hero.has_value(), i < 8);
        EXPECT_EQ(stars[i].warm, unitHash(7LL * long(i) + 9) > 0.92);
    }
    // Half of 101 is rounded down.
    EXPECT_EQ(liveStarCount(101, true), 50);
    EXPECT_EQ(liveStarCount(101, false), 101);
}

TEST(SkyFieldTest, TwinklesRunBackAndForthWithTheirDurationsAndOffsets) {
    const Twinkle t = groupTwinkle(1, 1);
    EXPECT_DOUBLE_EQ(t.duration, 2.6 + 1.1 + 1.7);
    EXPECT_DOUBLE_EQ(t.offset, 0.9 * 3);
    // The rise from 0.55 to 1 takes the duration of 2 and the way back another 2, so a full cycle
    // is 4. Halfway, (0.55 + 1) / 2 = 0.775.
    const Twinkle plain{0.55, 1, 2, 0};
    EXPECT_NEAR(plain.opacityAt(0), 0.55, 1e-6);
    EXPECT_NEAR(plain.opacityAt(1), 0.775, 1e-6) << "half way up";
    EXPECT_NEAR(plain.opacityAt(2), 1, 1e-6);
    EXPECT_NEAR(plain.opacityAt(3), 0.775, 1e-6) << "and back";
    EXPECT_NEAR(plain.opacityAt(4), 0.55, 1e-6);
}

TEST(SkyFieldTest, OnlyStarsCloserThanOneHundredFortyPointsSwell) {
    std::vector<SkyStar> stars(3);
    // The field is drawn 10 points to the left of the stored x0, so expected distances have to
    // allow for that.
    stars[0].x0 = 110; // at x = 100 in the view
    stars[0].y = 100;
    stars[1].x0 = 110 + 139;
    stars[1].y = 100;
    stars[2].x0 = 110;
    stars[2].y = 240;
    const std::map<int, double> swollen = swellAmounts(stars, 100, 100);
    EXPECT_DOUBLE_EQ(swollen.at(0), 1);
    // The amount is 1 − distance / 140. A star at the limit is left out of the map altogether
    // instead of being stored with zero.
    EXPECT_NEAR(swollen.at(1), 1.0 / 140, 1e-12) << "139 points away: very little";
    EXPECT_FALSE(swollen.count(2)) << "140 points away: not at all";
    EXPECT_TRUE(sparkNeedsUpdate(false, 0.3, 0.3));
    // Once a spark is showing, a change of 0.03 is too small to redraw while 0.05 is enough.
    // Without one, even an unchanged value asks for an update.
    EXPECT_FALSE(sparkNeedsUpdate(true, 0.3, 0.33));
    EXPECT_TRUE(sparkNeedsUpdate(true, 0.3, 0.35));
}

TEST(SkyFieldTest, DepthsShiftAgainstThePointerAndTheWindow) {
    const Shift corner = planeShift(2, 0, 0, 900, 760);
    // A pointer in the top left corner moves the deepest plane right and down by its full 9; at
    // the centre, (450, 380), the shift is zero.
    EXPECT_DOUBLE_EQ(corner.dx, 9);
    EXPECT_DOUBLE_EQ(corner.dy, 9);
    EXPECT_DOUBLE_EQ(planeShift(0, 450, 380, 900, 760).dx, 0);
    const Frame screen{0, 0, 1000, 800};
    const Shift right = windowShift(1, Frame{800, 300, 200, 200}, screen);
    // The window's centre is at x = 900, 400 right of the screen's centre, which is 0.8 of the
    // half width. Depth 1 moves by at most 12, so the shift is −9.6. Vertically both centres are
    // at 400.
    EXPECT_DOUBLE_EQ(right.dx, -12 * 0.8);
    EXPECT_DOUBLE_EQ(right.dy, 0);
    const Shift far = windowShift(2, Frame{-5000, 5000, 100, 100}, screen);
    // This centre is 10.9 half widths off the screen's, and the ratio is limited to 1, leaving the
    // full 18 of depth 2.
    EXPECT_DOUBLE_EQ(far.dx, 18) << "clamped";
    EXPECT_DOUBLE_EQ(far.dy, -18) << "a window low on its screen moves the field up";
}

} // namespace
} // anonymous namespace
} // namespace nokto
