/*
 * Checks the fixed facts of each film kind and the clock that turns wall time into film time. A
 * kind has a raw name, a title, a length, a poster time and a list of captions with start times;
 * the caption in force is the last one whose start has been reached. The clock subtracts an
 * origin, wraps the rest at the film's length and rounds down to a whole frame. The caption
 * lookups are checked at the boundaries, where an error of one step would show the wrong text.
 */
#include "films/FilmClock.h"
#include "films/ModeFilmKind.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace mode_film_kind_test {

// One lookup: the kind and the second to ask for, with the exact text expected back.
struct CaptionCase {
    ModeFilmKind kind;
    double t;
    const char* caption;
};

TEST(ModeFilmKind, CaptionsChangeAtTheirStartAndTheFirstCoversEverythingBefore) {
    // A start belongs to its own caption: 1.19 still shows the first text and 1.2 the second.
    // Times below 0 and NaN fall to the first caption, so there is no time without a text.
    const CaptionCase cases[] = {
        {ModeFilmKind::core, 1.19, "You're watching while you work"},
        {ModeFilmKind::core, 1.2, "Step away: your chosen screens go dark around the video"},
        {ModeFilmKind::core, -1, "You're watching while you work"},
        {ModeFilmKind::core, NAN, "You're watching while you work"},
        {ModeFilmKind::customClick, 21.99, "Press Esc three times to see everything"},
        {ModeFilmKind::customClick, 9.0, "Hover leaves a vanished window hidden"},
        {ModeFilmKind::custom, 9.0, "Point at a vanished window to reveal it temporarily"},
        {ModeFilmKind::windows, 4.0, "Pick the windows to keep lit"},
        {ModeFilmKind::followClick, 5.65, "Return during the fade to keep it lit"},
        {ModeFilmKind::pinned, 0, "Pin a window with Ctrl+Alt+Super+P"},
        {ModeFilmKind::work, 4, "Alt-Tab to another: it lights, and the one before stays lit"},
    };
    for (const CaptionCase& c : cases)
        EXPECT_EQ(filmCaptionAt(c.kind, c.t), c.caption) << rawValue(c.kind) << " at " << c.t;
}

TEST(ModeFilmKind, EveryKindHasItsFactsAndSortedCaptions) {
    EXPECT_EQ(filmLength(ModeFilmKind::custom), 22.0);
    EXPECT_EQ(filmLength(ModeFilmKind::customClick), 22.0);
    EXPECT_EQ(filmPosterTime(ModeFilmKind::followClick), 3.4);
    EXPECT_EQ(filmTitle(ModeFilmKind::dictation), "The window you dictate into");
    EXPECT_EQ(filmCaptions(ModeFilmKind::custom).size(), 12u);
    for (ModeFilmKind kind : allModeFilmKinds) {
        const auto captions = filmCaptions(kind);
        // Must be fatal, because front() on an empty list is undefined.
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.front().start, 0.0);
        // Starts must rise strictly. With two equal starts one of the captions could not be told
        // apart by time.
        for (std::size_t i = 1; i < captions.size(); ++i)
            EXPECT_LT(captions[i - 1].start, captions[i].start) << rawValue(kind);
        // A poster time at or past the length would wrap round and show some other moment of the
        // film.
        EXPECT_LT(filmPosterTime(kind), filmLength(kind));
        // Raw names must survive the way there and back, which also means that no two kinds can
        // share one.
        EXPECT_EQ(modeFilmKindFromRaw(rawValue(kind)), kind);
    }
}

TEST(ModeFilmKind, RawValuesAreCaseSensitive) {
    EXPECT_EQ(modeFilmKindFromRaw("followClick"), ModeFilmKind::followClick);
    EXPECT_EQ(modeFilmKindFromRaw("followclick"), std::nullopt);
    EXPECT_EQ(modeFilmKindFromRaw(""), std::nullopt);
    EXPECT_EQ(filmPlayKey(ModeFilmKind::videoOnly), "film.videoOnly");
}

TEST(FilmClock, FilmTimeStepsInWholeFramesWithinTheLoop) {
    // 30 s after the epoch a core film (8.6 s) at 60 a second shows floor(4.2 * 60) / 60.
    EXPECT_NEAR(filmTimeAt(ModeFilmKind::core, 130.0, 100.0, 60), 4.2, 1e-9);
    // 1/7 s at 120 a second is 17.14 frames, which must come out as a whole number of frames.
    const double t = filmTimeAt(ModeFilmKind::core, 100.0 + 1.0 / 7, 100.0, 120);
    EXPECT_NEAR(t * 120, std::round(t * 120), 1e-9);
    EXPECT_EQ(filmTimeAt(ModeFilmKind::core, 90.0, 100.0, 60), 0.0) << "a clock before the origin counts as 0";
    // A rate of 0, as from a display that reports none, falls back to 24 instead of leading to a
    // division by zero.
    EXPECT_EQ(filmFrameRate(0), 24);
    EXPECT_EQ(filmFrameRate(24), 24);
    EXPECT_EQ(filmFrameRate(120), 120);
}

TEST(FilmClock, OriginIsTheEpochWithFullMotionElseThePlayStart) {
    // The epoch is shared, so films with full motion run in step. Without full motion a film
    // starts from its own play, and a missing play start falls back to the epoch.
    EXPECT_EQ(filmOrigin(true, 5, 9.0), 5);
    EXPECT_EQ(filmOrigin(false, 5, 9.0), 9);
    EXPECT_EQ(filmOrigin(false, 5, std::nullopt), 5);
}

TEST(FilmClock, TheLastFrameOfALoopShowsTheLastCaption) {
    // The end of the loop must not be wrapped to 0 before the lookup, or the first caption would
    // flash up on the last frame.
    EXPECT_EQ(filmCaptionForFrame(ModeFilmKind::dim, 9.0), "Dim 75%: darker, still in view");
    EXPECT_EQ(filmCaptionForFrame(ModeFilmKind::dim, 4.0), "Dim 50%: the rest stays in view, softer");
}

} // namespace
} // anonymous namespace
} // namespace nokto
