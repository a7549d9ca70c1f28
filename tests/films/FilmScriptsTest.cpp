/*
 * Samples the scripted films at chosen seconds and checks what each frame would draw. filmFrame
 * turns a kind and a time into a frame holding a scene plus extras such as tags, a pill, a badge
 * or monitors; sceneAt and windowOf narrow that down to one window. No clock or run loop takes
 * part, so samples can be taken in any order. Darkness, selection and background run from 0 to 1,
 * and an exact comparison with 0 means that the fade has fully ended, not merely come close.
 */
#include "films/FilmScripts.h"
#include "films/FilmTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace film_scripts_test {

// Tolerance for places and levels reached through eased motion, where rounding rules out exact
// equality.
constexpr double eps = 1e-6;

// Returns a reference into the given scene. When the scene is a temporary, the result is valid
// only until the end of the full expression, so callers read or copy a field at once.
const FilmWin& windowOf(const FilmScene& scene, FilmApp app) {
    for (const FilmWin& w : scene.windows)
        if (w.app == app)
            return w;
    // Records a failure without stopping the test, then hands back the first window so that the
    // caller still has something to read. This needs a scene with at least one window.
    ADD_FAILURE() << "no such window";
    return scene.windows.front();
}

FilmScene sceneAt(ModeFilmKind kind, double t) { return filmFrame(kind, t).scene; }

TEST(VideoFilms, CoreGoesBlackAroundTheLitVideoAndWakesWhenThePointerMoves) {
    // Both windows are fully dark here; videoLit is what keeps the picture visible inside the
    // darkened yt window.
    const FilmScene poster = sceneAt(ModeFilmKind::core, 3.5);
    EXPECT_DOUBLE_EQ(poster.bg, 1);
    EXPECT_DOUBLE_EQ(windowOf(poster, FilmApp::chrome).dark, 1);
    EXPECT_DOUBLE_EQ(windowOf(poster, FilmApp::yt).dark, 1);
    EXPECT_TRUE(windowOf(poster, FilmApp::yt).videoLit);
    EXPECT_FALSE(poster.cursor);

    // The pointer is back 0.1 s before the black lifts: at 5.4 the background is still 1, at 5.5
    // it is exactly 0.
    const FilmScene waking = sceneAt(ModeFilmKind::core, 5.4);
    EXPECT_DOUBLE_EQ(waking.bg, 1);
    ASSERT_TRUE(waking.cursor);
    EXPECT_EQ(sceneAt(ModeFilmKind::core, 5.5).bg, 0);
    // Past the length the loop starts again: 12.0 s is drawn as 3.4 s.
    EXPECT_NEAR(filmLoopTime(ModeFilmKind::core, 12.0), 3.4, 1e-9);
}

TEST(VideoFilms, CenterGlidesTheVideoToTheMiddleAndBack) {
    // The rectangle is in fractions of the screen. 0.18 + 0.64 / 2 = 0.5 puts the video in the
    // middle across. The field is copied, so it outlives the temporary scene.
    const FilmRect middle = windowOf(sceneAt(ModeFilmKind::center, 4.5), FilmApp::yt).f;
    EXPECT_NEAR(middle.x, 0.18, eps);
    EXPECT_NEAR(middle.y, 0.16, eps);
    EXPECT_NEAR(middle.w, 0.64, eps);
    EXPECT_NEAR(middle.h, 0.66, eps);
    const FilmScene back = sceneAt(ModeFilmKind::center, 7.1);
    const FilmRect f = windowOf(back, FilmApp::yt).f;
    EXPECT_NEAR(f.x, 0.355, eps);
    EXPECT_NEAR(f.y, 0.295, eps);
    EXPECT_NEAR(f.w, 0.53, eps);
    EXPECT_NEAR(f.h, 0.55, eps);
    EXPECT_EQ(back.bg, 0);
}

TEST(VideoFilms, VideoOnlyDarkensThePageAroundThePicture) {
    // The background darkens first and the page later: at 2.0 the surroundings are black while the
    // yt window is untouched, and at 4.5 the window is dark too.
    const FilmScene early = sceneAt(ModeFilmKind::videoOnly, 2.0);
    EXPECT_DOUBLE_EQ(early.bg, 1);
    EXPECT_EQ(windowOf(early, FilmApp::yt).dark, 0);
    EXPECT_DOUBLE_EQ(windowOf(sceneAt(ModeFilmKind::videoOnly, 4.5), FilmApp::yt).dark, 1);
}

TEST(PointerFilms, FollowLightsTheWindowUnderThePointerAndCountsDownItsGrace) {
    const FilmScene poster = sceneAt(ModeFilmKind::follow, 4.2);
    EXPECT_DOUBLE_EQ(poster.bg, 1);
    EXPECT_EQ(windowOf(poster, FilmApp::chatgpt).dark, 0);
    EXPECT_DOUBLE_EQ(windowOf(poster, FilmApp::ag).dark, 1);
    EXPECT_EQ(windowOf(poster, FilmApp::chatgpt).grace, 0);
    EXPECT_EQ(*poster.cursor, (FilmPoint{0.2, 0.3}));

    const FilmScene six = sceneAt(ModeFilmKind::follow, 6.0);
    // Grace is the share of the countdown still left. At 0.5 a count of twelve shows ceil(12 *
    // 0.5) = 6.
    EXPECT_DOUBLE_EQ(windowOf(six, FilmApp::chatgpt).grace, 0.5);
    EXPECT_EQ(std::ceil(12 * windowOf(six, FilmApp::chatgpt).grace), 6);
    // During the grace both windows are lit: the one being left and the one now under the pointer.
    EXPECT_EQ(windowOf(six, FilmApp::ag).dark, 0);

    // The pressed count grows as the keys go down: 0 at 9.0, 2 at 9.4 and 3 at 9.7.
    EXPECT_EQ(sceneAt(ModeFilmKind::follow, 9.0).keys->pressed, 0);
    EXPECT_EQ(sceneAt(ModeFilmKind::follow, 9.4).keys->pressed, 2);
    EXPECT_EQ(sceneAt(ModeFilmKind::follow, 9.7).keys->pressed, 3);
}

TEST(PointerFilms, FollowClickDarkensUntilThePointerReturns) {
    const FilmScene fading = sceneAt(ModeFilmKind::followClick, 5.6);
    // The fade starts at 5.5 and would take 0.35 s. At 5.6 the ease of about 0.286 gives a
    // darkness near 0.093, so the window has barely begun to darken.
    EXPECT_NEAR(windowOf(fading, FilmApp::chatgpt).dark, filmEase(0.1 / 0.35), 1e-9);
    EXPECT_EQ(windowOf(fading, FilmApp::chatgpt).grace, 0);
    // The returning pointer cuts the fade off at once: darkness drops to exactly 0, although the
    // full fade would run until 5.85.
    EXPECT_EQ(windowOf(sceneAt(ModeFilmKind::followClick, 5.65), FilmApp::chatgpt).dark, 0);
    // The click ring shows from the click for 0.55 s.
    const FilmScene clicked = sceneAt(ModeFilmKind::followClick, 2.9);
    // An age of 0.2 at 2.9 places the click at 2.7. Reading front() needs a click in the list at
    // this time.
    EXPECT_NEAR(clicked.clicks.front().age, 0.2, 1e-9);
}

TEST(PointerFilms, CustomShowsTheVanishedWindowOnHoverOrOnlyAfterTheClick) {
    // These times lie outside the stretch in which hover and click differ, so both films must show
    // the same darkness for claude.
    for (double t : {3.0, 7.0, 13.0, 16.0}) {
        const FilmFrame hover = filmFrame(ModeFilmKind::custom, t);
        const FilmFrame click = filmFrame(ModeFilmKind::customClick, t);
        EXPECT_EQ(windowOf(hover.scene, FilmApp::claude).dark, windowOf(click.scene, FilmApp::claude).dark) << t;
    }
    // At 9.0 hovering has nearly revealed the window: filmEase(0.8) is 0.968, which leaves a
    // darkness of 0.032. In the click film it is still fully dark.
    EXPECT_NEAR(windowOf(sceneAt(ModeFilmKind::custom, 9.0), FilmApp::claude).dark, 1 - filmEase(0.8), 1e-9);
    EXPECT_DOUBLE_EQ(windowOf(sceneAt(ModeFilmKind::customClick, 9.0), FilmApp::claude).dark, 1);

    const FilmFrame marked = filmFrame(ModeFilmKind::custom, 5);
    // Fatal on a mismatch, because the next lines index into the tags.
    ASSERT_EQ(marked.tags.size(), 2u);
    EXPECT_EQ(marked.tags[0].text, "Vanish");
    EXPECT_FALSE(marked.tags[0].keepStyle);
    EXPECT_EQ(windowOf(marked.scene, FilmApp::chrome).sel, 1);
    EXPECT_TRUE(filmFrame(ModeFilmKind::custom, 8.4).tags.empty()) << "the tags go before the black ends";

    // The film lasts 22 s, so this is its tail: black and selection are gone while the key caps
    // are still visible.
    const FilmScene ended = sceneAt(ModeFilmKind::custom, 20.8);
    EXPECT_EQ(ended.bg, 0);
    EXPECT_EQ(windowOf(ended, FilmApp::chrome).sel, 0);
    EXPECT_EQ(windowOf(ended, FilmApp::claude).dark, 0);
    EXPECT_GT(ended.keys->opacity, 0) << "the caps still fade out";
    EXPECT_EQ(filmFrame(ModeFilmKind::customClick, 10).scene.clicks.size(), 4u);
}

TEST(AlertFilms, NewsLightsTheMessengerWhenTheMessageArrives) {
    const FilmScene waiting = sceneAt(ModeFilmKind::news, 3.0);
    // Before the message the messenger is as dark as the rest; newMsg goes from 0 to 1 together
    // with the window lighting up.
    EXPECT_DOUBLE_EQ(windowOf(waiting, FilmApp::chat).dark, 1);
    EXPECT_EQ(windowOf(waiting, FilmApp::chat).o.newMsg, 0);
    const FilmScene poster = sceneAt(ModeFilmKind::news, 5.0);
    EXPECT_EQ(windowOf(poster, FilmApp::chat).dark, 0);
    EXPECT_EQ(windowOf(poster, FilmApp::chat).o.newMsg, 1);
    EXPECT_TRUE(sceneAt(ModeFilmKind::news, 0.5).cursor);
    // The pointer is absent in the middle of the film and present near both ends, so code that
    // reads the cursor must first check that it is there.
    EXPECT_FALSE(sceneAt(ModeFilmKind::news, 4).cursor);
    EXPECT_TRUE(sceneAt(ModeFilmKind::news, 8.5).cursor);
}

TEST(AlertFilms, DictationLightsTheWindowWhileThePillShows) {
    const FilmFrame half = filmFrame(ModeFilmKind::dictation, 1.8);
    // Halfway through the lighting the text has already begun to show: darkness is 0.5 while
    // reveal stands at 0.15.
    EXPECT_NEAR(windowOf(half.scene, FilmApp::claude).dark, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(windowOf(half.scene, FilmApp::claude).o.reveal, 0.15);
    EXPECT_DOUBLE_EQ(windowOf(sceneAt(ModeFilmKind::dictation, 5.2), FilmApp::claude).o.reveal, 1);
    EXPECT_DOUBLE_EQ(filmFrame(ModeFilmKind::dictation, 1.7).dictationPill->alpha, 1);
    EXPECT_DOUBLE_EQ(filmFrame(ModeFilmKind::dictation, 5.2).dictationPill->alpha, 1);
    // Once over, the pill is absent rather than transparent. The two checks above may dereference
    // it because it exists at 1.7 and 5.2.
    EXPECT_FALSE(filmFrame(ModeFilmKind::dictation, 6.0).dictationPill);
}

TEST(AlertFilms, BusyStaysLitWhileTheAppWorks) {
    EXPECT_FALSE(windowOf(sceneAt(ModeFilmKind::busy, 1.0), FilmApp::claude).o.working);
    EXPECT_TRUE(windowOf(sceneAt(ModeFilmKind::busy, 3.0), FilmApp::claude).o.working);
    // Copied by value, since the scene it comes from is a temporary that dies at the end of this
    // line.
    const FilmWin done = windowOf(sceneAt(ModeFilmKind::busy, 5.6), FilmApp::claude);
    EXPECT_FALSE(done.o.working);
    EXPECT_EQ(done.dark, 0);
    // The work has ended by 5.6 with the window still fully lit; darkening is seen only
    // afterwards, at 5.8.
    EXPECT_GT(windowOf(sceneAt(ModeFilmKind::busy, 5.8), FilmApp::claude).dark, 0);
}

TEST(ScreensFilm, TwoCoveredScreensGoBlackAndTheThirdIsLeftAlone) {
    const FilmFrame poster = filmFrame(ModeFilmKind::screens, 4.0);
    // Guards the indexing below. The third monitor is the one marked leftAlone, and its background
    // stays 0 while the other two are black.
    ASSERT_EQ(poster.monitors.size(), 3u);
    EXPECT_EQ(poster.monitors[0].name, "Screen 2");
    EXPECT_DOUBLE_EQ(poster.monitors[0].scene.bg, 1);
    EXPECT_DOUBLE_EQ(poster.monitors[1].scene.bg, 1);
    EXPECT_TRUE(poster.monitors[2].leftAlone);
    EXPECT_EQ(poster.monitors[2].scene.bg, 0);
    // The pointer on the free screen sways around 0.4. The sine takes radians, so the expected
    // place is about 0.384.
    EXPECT_NEAR(poster.monitors[2].scene.cursor->x, 0.4 + 0.03 * std::sin(12), 1e-12);
    const FilmFrame after = filmFrame(ModeFilmKind::screens, 7.6);
    EXPECT_EQ(after.monitors[1].scene.bg, 0);
    EXPECT_EQ(*after.monitors[1].scene.cursor, (FilmPoint{0.2, 0.6}));
    const FilmScreenRect main = screensMonitorRect(1, 640, 400);
    EXPECT_DOUBLE_EQ(main.w, 256);
    // The expected height is a fraction of the 640 width, 158.72, not of the 400 height.
    EXPECT_DOUBLE_EQ(main.h, 0.248 * 640);
}

TEST(WorkFilms, WorkKeepsTheWorkWindowsLitAndReachesTheMenuBar) {
    const FilmScene poster = sceneAt(ModeFilmKind::work, 4.8);
    // A black background does not imply dark windows: ag and chrome stay at 0 while chat goes to
    // 1.
    EXPECT_DOUBLE_EQ(poster.bg, 1);
    EXPECT_EQ(windowOf(poster, FilmApp::ag).dark, 0);
    EXPECT_EQ(windowOf(poster, FilmApp::chrome).dark, 0);
    EXPECT_DOUBLE_EQ(windowOf(poster, FilmApp::chat).dark, 1);
    EXPECT_EQ(*poster.cursor, (FilmPoint{0.62, 0.36}));
    // The menu bar is caught halfway through its lighting, hence the tolerance instead of an exact
    // value.
    EXPECT_NEAR(sceneAt(ModeFilmKind::work, 9.0).menuLit, 0.5, eps);
    EXPECT_EQ(sceneAt(ModeFilmKind::work, 10.0).bg, 0);
    EXPECT_EQ(sceneAt(ModeFilmKind::work, 9.9).keys->pressed, 2);
}

TEST(WorkFilms, PinnedShowsTheChordThenTheBadge) {
    const FilmFrame keys = filmFrame(ModeFilmKind::pinned, 0.5);
    EXPECT_NEAR(keys.scene.keys->opacity, 0.5, 1e-9);
    // The four keys already count as pressed while the caps are only half faded in.
    EXPECT_EQ(keys.scene.keys->pressed, 4);
    EXPECT_EQ(keys.scene.keyLabels.size(), 4u);
    EXPECT_FALSE(keys.pinnedBadge);
    // Progress runs down with time, so the earlier sample is the larger. Both need the badge to
    // exist, which at 0.5 it does not yet.
    EXPECT_GT(filmFrame(ModeFilmKind::pinned, 0.9).pinnedBadge->progress,
              filmFrame(ModeFilmKind::pinned, 1.2).pinnedBadge->progress);
    const FilmScene black = sceneAt(ModeFilmKind::pinned, 4.0);
    EXPECT_EQ(windowOf(black, FilmApp::chat).dark, 0);
    EXPECT_TRUE(windowOf(black, FilmApp::chat).halo);
    EXPECT_DOUBLE_EQ(windowOf(black, FilmApp::chrome).dark, 1);
}

TEST(WorkFilms, DimNamesItsLevelUnderTheLitWindow) {
    const FilmFrame poster = filmFrame(ModeFilmKind::dim, 4.0);
    // The label and the background must agree: "Black" goes with 1 and "Dim 50%" with 0.5.
    EXPECT_DOUBLE_EQ(poster.scene.bg, 0.5);
    EXPECT_FALSE(poster.scene.eclipseCut);
    EXPECT_EQ(poster.levelLabel->text, "Dim 50%");
    EXPECT_DOUBLE_EQ(poster.levelLabel->opacity, 0.92);
    EXPECT_EQ(filmFrame(ModeFilmKind::dim, 2.9).levelLabel->text, "Black");
    EXPECT_DOUBLE_EQ(filmFrame(ModeFilmKind::dim, 2.9).scene.bg, 1);
    EXPECT_EQ(filmFrame(ModeFilmKind::dim, 6.0).levelLabel->text, "Dim 75%");
    // Unlike the dictation pill, the faded label still exists and merely has opacity 0, so it can
    // be dereferenced here.
    EXPECT_EQ(filmFrame(ModeFilmKind::dim, 8.4).levelLabel->opacity, 0);
}

TEST(WorkFilms, WindowsSelectsTheChosenOnesThenTheBlackComes) {
    const FilmScene chosen = sceneAt(ModeFilmKind::windows, 3.6);
    // Two bounds instead of exact values, because the selection marks ease in and need not have
    // reached 1 by 3.6.
    EXPECT_GT(windowOf(chosen, FilmApp::chatgpt).sel, 0.99);
    EXPECT_GT(windowOf(chosen, FilmApp::ag).sel, 0.9);
    EXPECT_FALSE(chosen.cursor);
    const FilmScene black = sceneAt(ModeFilmKind::windows, 6.0);
    // The selection marks are gone once the black is up, and the chosen window is recognised by
    // staying lit.
    EXPECT_EQ(windowOf(black, FilmApp::chatgpt).sel, 0);
    EXPECT_DOUBLE_EQ(black.bg, 1);
    EXPECT_EQ(windowOf(black, FilmApp::ag).dark, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
