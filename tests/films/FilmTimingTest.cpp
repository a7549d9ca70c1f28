/*
 * Checks the small pure functions that film scripts are built from: easing, key tracks,
 * countdowns, colours and the line count of an answer. None keeps state between calls, so each
 * expectation stands alone. The edge inputs matter most, since times before the start, NaN,
 * coinciding keys and malformed colours must still give a drawable value.
 */
#include "films/FilmAppReveal.h"
#include "films/FilmColor.h"
#include "films/FilmTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace film_timing_test {

TEST(FilmTiming, EaseIsAnInOutCubicHeldWithinZeroAndOne) {
    // Below the middle the curve is 4x³, so 0.25 gives 0.0625; above it mirrors, so 0.75 gives 1 -
    // 0.0625. NaN counts as 0 and does not spread into the drawing.
    const std::pair<double, double> cases[] = {{0.5, 0.5},  {0.25, 0.0625}, {0.75, 0.9375},
                                               {-0.1, 0},   {2, 1},         {NAN, 0}};
    for (const auto& [x, expected] : cases)
        EXPECT_DOUBLE_EQ(filmEase(x), expected) << x;
}

TEST(FilmTiming, TrackHoldsItsEndsAndEasesBetweenKeys) {
    const std::vector<FilmKey> keys = {{0, 0.2, 0.4}, {1, 0.6, 0.8}};
    EXPECT_EQ(filmTrack(keys, -1), (FilmPoint{0.2, 0.4}));
    EXPECT_NEAR(filmTrack(keys, 0.5).x, 0.4, 1e-12);
    EXPECT_NEAR(filmTrack(keys, 0.5).y, 0.6, 1e-12);
    EXPECT_EQ(filmTrack(keys, 9), (FilmPoint{0.6, 0.8}));
    // Two keys at the same time span 0 s. Dividing by that span would give NaN or infinity, so the
    // result is checked for being finite.
    const std::vector<FilmKey> sameTime = {{1, 0, 0}, {1, 1, 1}, {2, 1, 1}};
    const FilmPoint p = filmTrack(sameTime, 1.5);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(FilmTiming, TimingWordsOfTheScripts) {
    const FilmTime t(5.1 + 0.9);
    // The share still left: it ends at 5.1 + 1.8 = 6.9, so at 6.0 there is 0.9 / 1.8 = 0.5.
    EXPECT_DOUBLE_EQ(t.countdown(5.1, 1.8), 0.5);
    EXPECT_EQ(t.countdown(6.1, 1.8), 0) << "not before its start";
    EXPECT_EQ(t.countdown(4.0, 2.0), 0) << "gone at its end";
    EXPECT_EQ(FilmTime(2).before(2), 0);
    EXPECT_EQ(FilmTime(1.99).before(2), 1);
    // 0.15 s into 0.3 s is half the way, and 1 - 0.5³ = 0.875.
    EXPECT_DOUBLE_EQ(FilmTime(1.7).outCubic(1.55, 0.3), 1 - 0.125);
    EXPECT_NEAR(filmPop(0), 0, 1e-12);
    EXPECT_NEAR(filmPop(1), 1, 1e-12);
    // The pop overshoots its target of 1 before settling, so callers must accept values above 1.
    EXPECT_NEAR(filmPop(0.64), 1.053, 0.001);
    EXPECT_NEAR(filmPop(0.25), 0.747, 0.001);
}

TEST(FilmColor, ReadsHexTextsAndFallsBackToBlack) {
    EXPECT_EQ(filmColor("#9ec5ff"), (FilmRgba{158 / 255.0, 197 / 255.0, 1, 1}));
    EXPECT_EQ(filmColor("#ffffff", 0.5), (FilmRgba{1, 1, 1, 0.5}));
    EXPECT_EQ(filmColor(""), (FilmRgba{0, 0, 0, 1}));
    EXPECT_EQ(filmColor("#zz0000"), (FilmRgba{0, 0, 0, 1}));
    EXPECT_EQ(filmColor("#"), (FilmRgba{0, 0, 0, 1}));
}

TEST(FilmAppReveal, AnswersAppearLineByLine) {
    struct Case {
        FilmApp app;
        double reveal;
        int lines;
    };
    // The same reveal gives different counts per app, as at 0.5: three lines for chatgpt and ag,
    // four for claude. The chat and yt windows have no answer lines even when fully revealed.
    const Case cases[] = {{FilmApp::chatgpt, 0, 0}, {FilmApp::ag, 0, 0},     {FilmApp::claude, 0, 0},
                          {FilmApp::chatgpt, 0.5, 3}, {FilmApp::ag, 0.5, 3}, {FilmApp::claude, 0.5, 4},
                          {FilmApp::claude, 0.15, 2}, {FilmApp::claude, 1, 7}, {FilmApp::chat, 1, 0},
                          {FilmApp::yt, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(filmAnswerLinesShown(c.app, c.reveal), c.lines) << int(c.app) << " at " << c.reveal;
    // The working dot sits where the third line would begin: 2.8 + 0.5 * 2 = 3.8 units down.
    EXPECT_EQ(filmActivityDotLine(0.15), 2);
}

} // namespace
} // anonymous namespace
} // namespace nokto
