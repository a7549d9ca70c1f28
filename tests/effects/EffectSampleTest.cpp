/*
 * Checks the static timing helpers of EffectSample and its choice of content. One model of time
 * runs through the tests: a lead-in of 0.7 s, going dark for the scaled length, 1.1 s of black,
 * then the tail. Scaled lengths and still moments are fixed first, then frame rates and
 * whole-frame running times, and at the end a moment is turned into the parameters of a GPU frame.
 */
#include "effects/EffectSample.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace effect_sample_test {

TEST(EffectSampleTest, StillTimesFollowTheScaledLength) {
    struct Case {
        // still counts from the start of the loop, so it is the 0.7 s lead-in plus a share of the
        // scaled length. For melt that is 0.7 + 0.5 x 1.35 = 1.375 s.
        WakeEffect effect;
        double speed;
        double still;
    } cases[] = {
        {WakeEffect::fade, 0.4, 0.7 + 0.216},        // 0.916 s, in the fade
        {WakeEffect::instant, 0.4, 1.6},             // 0.5 s into the black
        {WakeEffect::dissolve, 0.4, 0.7 + 0.52 * 0.9},
        {WakeEffect::snap, 0.8, 0.7 + 0.48 * 2.5},   // twice the speed, twice the factor 1.25
        {WakeEffect::melt, 0.4, 0.7 + 0.5 * 1.35},
        {WakeEffect::tv, 0.4, 0.7 + 0.55 * 1.0},
        {WakeEffect::ink, 0.4, 0.7 + 0.48 * 1.2},
        {WakeEffect::eclipse, 0.4, 0.7 + 0.55 * 1.35},
        {WakeEffect::blackhole, 0.2, 0.7 + 0.48 * 0.625},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EffectSample::timings(c.effect, c.speed), c.still, 1e-9) << rawValue(c.effect);
    // With a length of 0.4 black begins at 0.7 + 0.4 = 1.1 s, so the still at 1.6 s falls inside
    // it.
    EXPECT_EQ(EffectSample::phaseAt(EffectSample::timings(WakeEffect::instant, 0.4), 0.4), EffectSample::Phase::black);
}

TEST(EffectSampleTest, FrameRateFromTheSettingAndTheScreen) {
    struct Case {
        int setting;
        int hostMax;
        // Setting 0 gives 30 and -1 the screen's maximum. A maximum of 20 acts as 24, so setting
        // 30 comes down to 24 while 10 passes unchanged.
        double fps;
    } cases[] = {{0, 120, 30}, {-1, 120, 120}, {60, 120, 60}, {144, 120, 120}, {0, 20, 24},
                 {-1, 20, 24}, {10, 20, 10},   {30, 20, 24},  {0, 60, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(EffectSample::targetFPS(c.setting, c.hostMax), c.fps) << c.setting << " on " << c.hostMax;

    // Without screens the first argument is the answer, and 0 there gives 60. With screens the
    // fastest one decides.
    EXPECT_EQ(EffectSample::hostMaxFPS(0, {}), 60);
    EXPECT_EQ(EffectSample::hostMaxFPS(75, {}), 75);
    std::vector<ScreenInfo> screens(2);
    screens[0].refreshRate = 60;
    screens[1].refreshRate = 144;
    EXPECT_EQ(EffectSample::hostMaxFPS(0, screens), 144);
}

TEST(EffectSampleTest, ContentFrozenOverPausedAndInstantAndFadeOnTheCanvas) {
    EffectSample s;
    s.effect = WakeEffect::snap;
    s.paused = true;
    // Both states are set at once to show that a frozen moment takes precedence over the pause.
    s.frozenAt = 1.0;
    s.startedAt = 5.0;
    EXPECT_EQ(s.content(true), EffectSample::Content::frozenStill);
    s.frozenAt.reset();
    EXPECT_EQ(s.content(true), EffectSample::Content::pausedStill);
    s.paused = false;
    EXPECT_EQ(s.content(true), EffectSample::Content::gpuView);
    EXPECT_EQ(s.content(false), EffectSample::Content::canvas);
    for (WakeEffect e : {WakeEffect::instant, WakeEffect::fade}) {
        s.effect = e;
        EXPECT_EQ(s.content(true), EffectSample::Content::canvas);
    }
}

TEST(EffectSampleTest, RunningTimeMovesInWholeFramesAndWithoutAStartOnTheAbsoluteClock) {
    // Frames are cut off, not rounded: 0.066 x 30 = 1.98 still counts as frame 1.
    EXPECT_DOUBLE_EQ(EffectSample::frameTime(100.0, 100.0 + 0.049, 30), 1.0 / 30);
    EXPECT_DOUBLE_EQ(EffectSample::frameTime(100.0, 100.0 + 0.066, 30), 1.0 / 30);
    EXPECT_DOUBLE_EQ(EffectSample::frameTime(100.0, 99.0, 30), 0.0); // before the start: 0
    // Two samples without a start agree on the moment.
    const double a = EffectSample::frameTime(std::nullopt, 978307200.0 + 12.34, 24);
    // The offset 978307200 is taken off first; 12.34 x 24 = 296.16 then gives frame 296, or about
    // 12.333 s.
    EXPECT_DOUBLE_EQ(a, std::floor(12.34 * 24) / 24);
}

TEST(EffectSampleTest, LoopPhasesAndTheGpuFrameOfAMoment) {
    const double g = EffectSample::scaledLength(WakeEffect::melt, 0.4);
    EXPECT_DOUBLE_EQ(g, 1.35);
    EXPECT_EQ(EffectSample::phaseAt(0.69, g), EffectSample::Phase::leadIn);
    EXPECT_EQ(EffectSample::phaseAt(0.7, g), EffectSample::Phase::goingDark);
    EXPECT_EQ(EffectSample::phaseAt(0.7 + g, g), EffectSample::Phase::black); // the end of going dark is black
    EXPECT_EQ(EffectSample::phaseAt(0.7 + g + 1.1, g), EffectSample::Phase::tail);

    // The moment lies 0.3 s into a going dark of 0.6 s, hence progress 0.5. Positions are
    // fractions of the size in points times the scale, so the wake point is at 172.8, 180 pixels.
    const FXGPUFrameParams p = EffectSample::gpuFrame(WakeEffect::ink, 320, 200, 1.5, 0.7 + 0.3, 1234.5, 0.6);
    EXPECT_EQ(p.kind, FXGPUKind::burn);
    EXPECT_TRUE(p.dark);
    EXPECT_NEAR(p.progress, 0.5, 1e-12);
    EXPECT_NEAR(p.elapsed, 234.5, 1e-9);
    EXPECT_EQ(p.wake, (Point{0.36 * 320 * 1.5, 0.6 * 200 * 1.5}));
    EXPECT_NEAR(p.keepRect.x, 0.615 * 320 * 1.5, 1e-9);
    EXPECT_NEAR(p.keepRect.height, 0.73 * 200 * 1.5, 1e-9);
}

} // namespace
} // anonymous namespace
} // namespace nokto
