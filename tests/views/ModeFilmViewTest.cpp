/*
 * Drives one film view through appearing, tapping, hiding and a change of kind on a simulated
 * clock, and checks which frame it shows and whether its play is recorded. The fixture gives the
 * view its clock through the host's environment and the playback record the same clock directly,
 * so one advanceBy moves both. Settings and environment values that decide how a film appears have
 * to be set before make(), because showing the host is what starts an automatic play.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimAppearance.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "films/view/ModeFilmView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace mode_film_view_test {

using namespace viewtest;

// A film of 480 points in a host on a virtual clock; the playback record on the same clock.
struct ModeFilmViewFixture : ::testing::Test {
    ModeFilmViewFixture() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.clock = &runLoop; });
        host.resize(480, 400);
    }
    ModeFilmView& make(ModeFilmKind kind) {
        // The host owns the film and is declared after `playback` and the run loop, so the film is
        // deleted while both still exist.
        film = new ModeFilmView(playback, kind, &host);
        film->resize(480, 336);
        host.show();
        return *film;
    }
    bool recorded(ModeFilmKind kind) const { return playback.playing().count(filmPlayKey(kind)) > 0; }

    ApplicationFirst first;
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
    SimAppearance appearance{runLoop};
    PreviewPlayback playback{runLoop, runLoop, defaults, appearance};
    QWidget host;
    ModeFilmView* film = nullptr;
};

TEST_F(ModeFilmViewFixture, WithFullMotionItLoopsFromItsEpochInWholeFrames) {
    ModeFilmView& view = make(ModeFilmKind::core);
    EXPECT_TRUE(recorded(ModeFilmKind::core)) << "appearing plays it automatically";
    EXPECT_TRUE(view.isAnimating());
    runLoop.advanceBy(30.0);
    // The film wraps around: 30 s have passed, but the time is given within one length, with the
    // whole loops taken off.
    EXPECT_NEAR(view.frameTime(), 4.2, 1e-9);
    setEnvironment(host, [](EnvironmentOverrides& o) { o.motionFPS = 120; });
    // At 120 frames a second 0.013 s is 1.56 frames, so a time that was not rounded to a frame
    // would fail the check below.
    runLoop.advanceBy(0.013);
    const double frames = view.frameTime() * 120;
    EXPECT_NEAR(frames, std::round(frames), 1e-6);
}

TEST_F(ModeFilmViewFixture, UnderCalmItStandsOnItsPosterUntilTappedAndPlaysOnce) {
    setEnvironment(host, [](EnvironmentOverrides& o) { o.calm = true; });
    settings::settingsMinimal.write(defaults, true);
    ModeFilmView& view = make(ModeFilmKind::dim);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.frameTime(), 4.0);
    EXPECT_EQ(view.caption(), "Dim 50%: the rest stays in view, softer");
    EXPECT_FALSE(recorded(ModeFilmKind::dim)) << "no automatic play under calm";

    // Two seconds pass before the tap, so a play timed from the appearance would read 2 and not 0.
    runLoop.advanceBy(2);
    click(view, QPointF(100, 100));
    ASSERT_TRUE(view.isAnimating());
    EXPECT_EQ(view.frameTime(), 0) << "the play runs from its start";
    runLoop.advanceBy(1.5);
    EXPECT_NEAR(view.frameTime(), 1.5, 1.0 / 60);
    runLoop.advanceBy(7.5);
    EXPECT_FALSE(view.isAnimating()) << "back on the poster after one length";
    EXPECT_EQ(view.frameTime(), 4.0);
}

TEST_F(ModeFilmViewFixture, FilmsOffShowsNothingAndRecordsNothing) {
    settings::settingsFilms.write(defaults, false);
    ModeFilmView& view = make(ModeFilmKind::work);
    // Neither hovering nor a change of kind may leave a record while films are off.
    hover(view, QPointF(50, 50));
    view.setKind(ModeFilmKind::news);
    EXPECT_TRUE(playback.playing().empty());
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(view.isAnimating());
}

TEST_F(ModeFilmViewFixture, AHiddenWindowHoldsTheFilmStill) {
    ModeFilmView& view = make(ModeFilmKind::news);
    view.setWindowShown(false);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.frameTime(), filmPosterTime(ModeFilmKind::news));
    // The recorded play runs out by the clock even though the hidden film stands still.
    runLoop.advanceBy(11);
    EXPECT_FALSE(recorded(ModeFilmKind::news)) << "the play on appearing has ended";
    view.setWindowShown(true);
    EXPECT_EQ(view.frameTime(), 0) << "shown again, it starts from its beginning";
}

TEST_F(ModeFilmViewFixture, ItsPictureIsTheFrameAndItsCaptionIsUnderIt) {
    setEnvironment(host, [](EnvironmentOverrides& o) { o.calm = true; });
    settings::settingsMinimal.write(defaults, true);
    ModeFilmView& view = make(ModeFilmKind::core);
    const QImage image = renderOver(view);
    image.save(QStringLiteral("film-frames/ModeFilmView-core-poster.png"));
    // The picture is 480 × 300; the caption's words are drawn under it in white at 0.62.
    int captionInk = 0;
    // These 28 rows are the caption's band: the picture ends at 300, a gap of 6 follows, and 306 +
    // 28 = 334, the same sum heightForWidth gives below.
    for (int y = 306; y < 334; ++y)
        for (int x = 0; x < 300; ++x)
            captionInk += qRed(image.pixel(x, y)) > 100;
    EXPECT_GT(captionInk, 40);
    EXPECT_TRUE(view.accessibleName().startsWith(QStringLiteral("Play Video stays lit preview. ")));
    EXPECT_EQ(view.heightForWidth(480), 300 + 6 + 28);
}

} // namespace
} // anonymous namespace
} // namespace nokto
