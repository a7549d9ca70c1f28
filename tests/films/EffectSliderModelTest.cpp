/*
 * Drives an effect slider over a real PreviewPlayback in virtual time. Tests move the focus with
 * select or a drag, advance the run loop, then read back the slider's place, the keys being played
 * and the stored wakeEffect setting. Browsing and choosing stay apart: select moves the focus and
 * may start a delayed play, while useFocus also writes the setting. Positions count from 0,
 * whereas the spoken label counts from 1.
 */
#include "films/EffectSliderModel.h"
#include "films/PreviewPlayback.h"

#include "backends/sim/SimAppearance.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SettingsTable.h"
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace effect_slider_model_test {

// Members are built in the order declared and destroyed in reverse, so the slider goes before the
// playback and the run loop it was given. It is held by pointer so that a test can destroy it
// midway.
struct EffectSliderFixture : ::testing::Test {
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
    SimAppearance appearance{runLoop};
    PreviewPlayback playback{runLoop, runLoop, defaults, appearance};
    std::unique_ptr<EffectSliderModel> slider = std::make_unique<EffectSliderModel>(playback, runLoop, defaults);

    // Writes the raw text straight into the settings, so a test can also store a name that is no
    // effect, such as "sparkle", which reads back as fade.
    void choose(const char* raw) { defaults.set(std::string(settings::wakeEffect.key()), Value(raw)); }
    bool playing(const char* key) const { return playback.playing().count(key) > 0; }
};

TEST_F(EffectSliderFixture, OpensOnTheChosenEffectAndReadsItsPlace) {
    choose("melt");
    EXPECT_EQ(slider->focusPosition(), 4);
    EXPECT_EQ(slider->accessibilityLabel("en"), "Effects, 5 of 9: Fluid");
    EXPECT_EQ(slider->accessibilityLabel("es_ES"), "Efectos, 5 de 9: Fluido");
    choose("sparkle");
    EXPECT_EQ(slider->chosenEffect(), WakeEffect::fade);
    EXPECT_EQ(slider->focusPosition(), 1);
}

TEST_F(EffectSliderFixture, ThreeQuickSelectionsPlayOnlyTheLastAfterThePause) {
    slider->select(2);
    runLoop.advanceBy(0.05);
    slider->select(3);
    runLoop.advanceBy(0.05);
    slider->select(6);
    // The pause counts from the last selection: 0.11 s after it nothing plays, at 0.12 s ink does.
    // By then the first two selections are 0.21 s and 0.16 s old, so a pause of their own would
    // already have played them.
    runLoop.advanceBy(0.11);
    EXPECT_TRUE(playback.playing().empty());
    runLoop.advanceBy(0.01);
    EXPECT_TRUE(playing("ink"));
    EXPECT_EQ(playback.playing().size(), 1u);
    EXPECT_EQ(settings::wakeEffect.read(defaults), "fade") << "browsing never chooses";
}

TEST_F(EffectSliderFixture, LeavingWithinThePausePlaysNothing) {
    slider->select(5);
    runLoop.advanceBy(0.1);
    slider->disappeared();
    runLoop.advanceBy(1);
    EXPECT_TRUE(playback.playing().empty());
    slider->select(5);
    // Destroying the slider inside the pause must also cancel the pending play, or the run loop
    // would call into a dead object.
    slider.reset();
    runLoop.advanceBy(1);
    EXPECT_TRUE(playback.playing().empty()) << "a slider that is gone plays nothing";
}

TEST_F(EffectSliderFixture, UseChoosesTheFocusEffectAndPlaysIt) {
    slider->select(3);
    slider->useFocus();
    EXPECT_EQ(settings::wakeEffect.read(defaults), "snap");
    EXPECT_EQ(slider->chosenEffect(), slider->focusEffect());
    EXPECT_TRUE(playing("snap"));
    EXPECT_EQ(effectUseTitle(WakeEffect::snap, "en"), "Use Snap");
    EXPECT_EQ(effectUseTitle(WakeEffect::melt, "es"), "Usar Fluido");
}

TEST_F(EffectSliderFixture, UnderCalmNothingPlaysByItselfButAClickPlaysOnce) {
    settings::settingsMinimal.write(defaults, true);
    slider->select(2);
    slider->dragChanged(-80);
    EXPECT_EQ(slider->drag(), 0) << "the rail does not follow the finger";
    runLoop.advanceBy(1);
    EXPECT_TRUE(playback.playing().empty());
    slider->playFocus();
    EXPECT_TRUE(playing("dissolve"));
    // The length of a dissolve play at 0.4 s: 0.9 + 2.3 = 3.2 s.
    runLoop.advanceBy(0.4 / 0.4 * 0.9 + 2.3);
    EXPECT_FALSE(playing("dissolve"));
}

TEST_F(EffectSliderFixture, SelectionsClampAndDragsMoveOneCardAtMost) {
    slider->select(-1);
    EXPECT_EQ(slider->focusPosition(), 0);
    slider->dragChanged(100);
    // With no card before the first, the pull is damped to 0.3 of the finger's way: 100 becomes
    // 30.
    EXPECT_DOUBLE_EQ(slider->drag(), 30) << "pulling past the first card";
    slider->dragEnded(50, 600);
    EXPECT_EQ(slider->focusPosition(), 0);
    EXPECT_EQ(slider->drag(), 0);
    // This is -540 on a 600 wide rail, three times 0.3 of the width, yet the focus moves by a
    // single card.
    slider->dragEnded(-0.3 * 600 * 3, 600);
    EXPECT_EQ(slider->focusPosition(), 1);
    slider->select(99);
    EXPECT_EQ(slider->focusPosition(), 8);
}

TEST_F(EffectSliderFixture, RailGeometry) {
    EXPECT_DOUBLE_EQ(EffectSliderModel::railHeight(600), 353);
    // Height is not proportional to width: scaling 353 down to a width of 250 would give about
    // 147, not 168.
    EXPECT_DOUBLE_EQ(EffectSliderModel::railHeight(250), 168);
    EXPECT_DOUBLE_EQ(EffectSliderModel::slotWidth(600), 540);
    slider->select(0);
    // The 540 wide slot is centred in 600, so it starts at 30 and leaves 10 on either side of the
    // 520 wide card.
    EXPECT_DOUBLE_EQ(slider->rowOffset(600), 30) << "the focus card spans 40 to 560 within its slot";
}

} // namespace
} // anonymous namespace
} // namespace nokto
