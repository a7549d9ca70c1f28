/*
 * Checks the timing behind the looping effect samples: the caption at each moment, the text of the
 * time pills, the cutting of clock time to frames, and the origin from which a preview counts its
 * cycle. All of it is plain arithmetic on times passed in, so no clock or drawing is needed.
 */
#include "films/EffectShowcase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace effect_showcase_test {

TEST(EffectShowcase, CaptionsFollowTheCycle) {
    struct Case {
        WakeEffect effect;
        double speed;
        double t;
        const char* caption;
    };
    // Going dark starts at 0.7 s. Snap takes 1.25 s, so black begins at 1.95; instant has no such
    // stretch and is black from 0.7 until 2.2. Each change belongs to the new caption, hence the
    // samples just before and exactly on it.
    const Case cases[] = {
        {WakeEffect::instant, 0.4, 0.69, "AWAKE"},         {WakeEffect::instant, 0.4, 0.7, "PURE OLED BLACK"},
        {WakeEffect::instant, 0.4, 2.19, "PURE OLED BLACK"}, {WakeEffect::instant, 0.4, 2.2, "AWAKE"},
        {WakeEffect::snap, 0.4, 0.7, "GOING DARK"},        {WakeEffect::snap, 0.4, 1.94, "GOING DARK"},
        {WakeEffect::snap, 0.4, 1.95, "PURE OLED BLACK"},  {WakeEffect::snap, 0.4, 3.1, "AWAKE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectShowcaseCycle::of(c.effect, c.speed).caption(c.effect, c.t), c.caption)
            << rawValue(c.effect) << " at " << c.t;
    EXPECT_NEAR(EffectShowcaseCycle::of(WakeEffect::instant, 0.4).c, 2.7, 1e-12);
    EXPECT_NEAR(EffectShowcaseCycle::of(WakeEffect::snap, 0.4).c, 3.55, 1e-12);
}

TEST(EffectShowcase, TimePillsNameTheScaledLengthAndTheRate) {
    EXPECT_EQ(showcaseTimeText(WakeEffect::instant, 0.4), "0.00s");
    EXPECT_EQ(showcaseTimeText(WakeEffect::snap, 0.4), "1.25s");
    EXPECT_EQ(showcaseTimeText(WakeEffect::fade, 1.0), "1.00s");
    // A rate of 0 is shown as 24 Hz, the same floor that runningTime uses below.
    EXPECT_EQ(showcaseTimePill(WakeEffect::snap, 0.4, 0), "1.25s · 24 Hz");
    EXPECT_EQ(showcaseTimePill(WakeEffect::snap, 0.4, 120), "1.25s · 120 Hz");
}

TEST(EffectShowcase, AStandingSampleRestsWhileGoingDark) {
    for (WakeEffect effect : allWakeEffects) {
        const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(effect, 0.4);
        // The still time is wrapped into one cycle, as it need not lie within the first.
        EXPECT_EQ(cycle.caption(effect, std::fmod(cycle.still, cycle.c)),
                  effect == WakeEffect::instant ? "PURE OLED BLACK" : "GOING DARK")
            << rawValue(effect);
    }
}

TEST(EffectShowcase, RunningTimeIsCutToWholeFramesAndNeverBeforeTheOrigin) {
    const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(WakeEffect::fade, 0.4);
    EXPECT_EQ(cycle.runningTime(9, 10, 60), 0);
    EXPECT_EQ(cycle.runningTime(10 + 1.0 / 48, 10, 0), 0) << "half a frame at 24 a second";
    EXPECT_NEAR(cycle.runningTime(10 + 0.05, 10, 0), 1.0 / 24, 1e-9);
    // Cutting to frames comes before wrapping: 2.75 s is exactly 66 frames, and 2.75 - 2.7 leaves
    // 0.05. Wrapping first would cut 0.05 down to 1/24.
    EXPECT_NEAR(cycle.runningTime(10 + 2.75, 10, 0), 0.05, 1e-9) << "past the 2.7 s cycle it starts again";
    EXPECT_DOUBLE_EQ(cycle.progress(5), 1);
    // Fade runs from 0.7 to 1.1, so 0.9 is halfway; long after the end, progress stays at 1.
    EXPECT_DOUBLE_EQ(cycle.darkness(WakeEffect::fade, 0.9), 0.5);
}

TEST(EffectPreviewEpoch, AnAutomaticReplayNearTheCycleKeepsItAManualOneRestarts) {
    EffectPreviewEpoch epoch(std::nullopt, 100);
    // The flags are manual and in focus. An automatic play 0.3 s from the origin keeps it, while
    // one a full second away moves it.
    epoch.playRecorded(100.3, false, true);
    EXPECT_EQ(epoch.origin(), 100);
    epoch.playRecorded(100.5, true, true);
    EXPECT_EQ(epoch.origin(), 100.5);
    epoch.playRecorded(101.5, false, true);
    EXPECT_EQ(epoch.origin(), 101.5) << "an automatic play far from the cycle restarts it";
    epoch.playRecorded(101.6, false, false);
    EXPECT_EQ(epoch.origin(), 101.6) << "a card out of focus always follows its play";
    epoch.focused(200);
    EXPECT_EQ(epoch.origin(), 200);
    EXPECT_EQ(EffectPreviewEpoch(42.0, 100).origin(), 42);
}

} // namespace
} // anonymous namespace
} // namespace nokto
