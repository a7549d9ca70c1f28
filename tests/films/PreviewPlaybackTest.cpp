/*
 * Checks the record of which previews are playing and whether the user or the program started
 * them. playPreview enters a key together with a finish on the run loop; the finish, stopAll or a
 * settle takes it out again. Settings and the reduce motion state decide what may enter: with
 * films off nothing does, and under calm only manual plays do. Time is virtual, so a play ends
 * only when a test advances the loop.
 */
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
namespace preview_playback_test {

// The playback is held by pointer so that a test can destroy it while a finish is still waiting on
// the run loop, which outlives it.
struct PreviewPlaybackFixture : ::testing::Test {
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
    SimAppearance appearance{runLoop};
    std::unique_ptr<PreviewPlayback> playback =
        std::make_unique<PreviewPlayback>(runLoop, runLoop, defaults, appearance);

    bool isPlaying(const std::string& key) const { return playback->playing().count(key) > 0; }
};

TEST_F(PreviewPlaybackFixture, APlayEndsAfterItsLengthAndAReplayExtendsIt) {
    playback->playPreview("film.core", PreviewStart::automatic, 8.6);
    EXPECT_TRUE(playback->automaticPreviews().count("film.core"));
    runLoop.advanceBy(5);
    playback->playPreview("film.core", PreviewStart::manual, 8.6);
    EXPECT_FALSE(playback->automaticPreviews().count("film.core")) << "the user's play is no longer automatic";
    // Now at 9 s, past the first play's end at 8.6 but before the replay's end at 5 + 8.6 = 13.6.
    // A finish that went by key alone would remove the replay here.
    runLoop.advanceBy(4);
    EXPECT_TRUE(isPlaying("film.core")) << "the first play's finish leaves the replay alone";
    runLoop.advanceBy(4.7);
    EXPECT_FALSE(isPlaying("film.core"));
}

TEST_F(PreviewPlaybackFixture, FilmsOffRecordsNothingAndDropsEveryPlay) {
    playback->playPreview("melt", PreviewStart::manual, 3);
    const auto generation = playback->effectPreviewGeneration();
    settings::settingsFilms.write(defaults, false);
    playback->playPreview("film.dim", PreviewStart::manual, 9);
    // The melt play from before the switch must be gone too, not just the refused film.
    EXPECT_TRUE(playback->playing().empty());
    // A lower bound, so that further moves of the counter do not break the test. What matters is
    // that a view comparing generations sees a change.
    EXPECT_GE(playback->effectPreviewGeneration(), generation + 2) << "the manual play and the settle each move it";
}

TEST_F(PreviewPlaybackFixture, CalmDropsAutomaticPlaysAndKeepsTheUsersOwn) {
    playback->playPreview("film.core", PreviewStart::automatic, 8.6);
    // A second automatic play shows that settling goes on after the first removal.
    playback->playPreview("film.work", PreviewStart::automatic, 11.4);
    playback->playPreview("film.dim", PreviewStart::manual, 9);
    settings::settingsMinimal.write(defaults, true);
    playback->settlePreviewsForMotion();
    EXPECT_FALSE(isPlaying("film.core"));
    EXPECT_FALSE(isPlaying("film.work"));
    EXPECT_TRUE(isPlaying("film.dim"));
    EXPECT_TRUE(playback->automaticPreviews().empty());

    playback->playPreview("film.news", PreviewStart::automatic, 10);
    EXPECT_FALSE(isPlaying("film.news")) << "automatic plays are refused under calm";
    playback->playPreview("film.news", PreviewStart::manual, 10);
    EXPECT_TRUE(isPlaying("film.news"));
    // Exactly the length given, so a finish due at this very moment has to run.
    runLoop.advanceBy(10);
    EXPECT_FALSE(isPlaying("film.news"));
}

TEST_F(PreviewPlaybackFixture, ReduceMotionActsLikeCalm) {
    appearance.setReducesMotion(true);
    // Lets work queued by the change run before the play is tried.
    runLoop.runUntilIdle();
    playback->playPreview("film.core", PreviewStart::automatic, 8.6);
    EXPECT_FALSE(isPlaying("film.core"));
    EXPECT_FALSE(playback->readPreviewMotion().full());
}

TEST_F(PreviewPlaybackFixture, EveryChangeOfThePlaysIsTold) {
    int changes = 0;
    playback->onPlayingChange([&] { ++changes; });
    playback->playPreview("film.core", PreviewStart::automatic, 1);
    runLoop.advanceBy(1);
    // One call for the start and one for the finish. The second round ends through stopAll, which
    // must report as well, making four.
    EXPECT_EQ(changes, 2);
    playback->playPreview("film.core", PreviewStart::automatic, 1);
    playback->stopAll();
    EXPECT_EQ(changes, 4);
}

TEST_F(PreviewPlaybackFixture, AFinishDueAfterTheRecordIsGoneDoesNothing) {
    playback->playPreview("film.core", PreviewStart::automatic, 1);
    // The finish is still queued for 1 s. It must notice that its owner is gone, and reaching the
    // end without a crash is the whole check.
    playback.reset();
    runLoop.advanceBy(2);
    SUCCEED();
}

TEST_F(PreviewPlaybackFixture, EffectPreviewsLastTheScaledEffectAndTheRestOfTheCycle) {
    struct Case {
        const char* raw;
        double seconds;
        double length;
    };
    // The lengths fit an effect part scaled by seconds / 0.4 plus a fixed 2.3 s: melt gives 1.35 +
    // 2.3 = 3.65, and blackhole at 0.8 doubles 1.25 to 2.5, giving 4.8.
    const Case cases[] = {{"melt", 0.4, 3.65}, {"fade", 0.4, 2.7}, {"instant", 0.4, 2.7}, {"blackhole", 0.8, 4.8}};
    for (const Case& c : cases)
        EXPECT_NEAR(effectPreviewLength(c.raw, c.seconds), c.length, 1e-9) << c.raw;

    defaults.set(std::string(settings::wakeEffect.key()), Value("melt"));
    // An unknown name keeps its own key but borrows the length of the chosen melt, 3.65 s. It
    // therefore still plays at 3.6 and has ended at 3.7.
    playback->playEffectPreview("nothing", PreviewStart::manual, 0.4);
    EXPECT_TRUE(isPlaying("nothing")) << "recorded under the given name";
    runLoop.advanceBy(3.6);
    EXPECT_TRUE(isPlaying("nothing")) << "with the length of the effect in force";
    runLoop.advanceBy(0.1);
    EXPECT_FALSE(isPlaying("nothing"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
