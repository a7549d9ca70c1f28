/*
 * Checks the rest statistics: the wording of times, the choice of the hero state, and the model
 * that shows both. refreshStats takes a StatsFigures, derives the rounded seconds, status line,
 * countdown and ring progress, and stores them in a StatsModel, which tells its observers only
 * about changes. Texts are compared in English and Spanish.
 */
#include "common/HeroState.h"
#include "settings/RestedTexts.h"
#include "settings/StatsModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace rested_stats_test {

TEST(RestedTextsTest, ShortAndLongFormsFollowTheirUnits) {
    struct Case {
        long long seconds;
        const char* shortForm;
        const char* longForm;
    };
    // Units are cut off, not rounded: 3599 s is 59m. The short form stays in hours, while the long
    // form moves to days at 86400 s and drops a zero second unit and the minutes: 90060 s is 25h
    // 1m in short but 1d 1h in long. Negative input counts as 0s.
    const std::vector<Case> cases{
        {-5, "0s", "0s"},         {59, "59s", "59s"},       {60, "1m", "1m"},
        {3599, "59m", "59m"},     {3600, "1h 0m", "1h"},    {3660, "1h 1m", "1h 1m"},
        {7260, "2h 1m", "2h 1m"}, {86399, "23h 59m", "23h 59m"}, {86400, "24h 0m", "1d"},
        {90000, "25h 0m", "1d 1h"}, {90060, "25h 1m", "1d 1h"}, {108000, "30h 0m", "1d 6h"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.seconds);
        EXPECT_EQ(restedShortText(k.seconds), k.shortForm);
        EXPECT_EQ(restedLongText(k.seconds), k.longForm);
    }
}

TEST(RestedTextsTest, TheSummaryPicksItsLanguageAndAddsTheHoursNoteFromADayOn) {
    // 754 s is 12 min 34 s, shown as 12m; 90000 s is 25 h, so the long form 1d 1h is followed by
    // the plain hours. Without a start date the "since" part is left out.
    EXPECT_EQ(restedSummaryText(754, 90000, std::string("Mar 3, 2026"), "en_US"),
              "Rested today: 12m · All time: 1d 1h (25h) since Mar 3, 2026");
    EXPECT_EQ(restedSummaryText(0, 0, std::nullopt, "en"), "Rested today: 0s · All time: 0s");
    EXPECT_EQ(restedSummaryText(0, 86400, std::nullopt, "en"), "Rested today: 0s · All time: 1d (24h)");
    EXPECT_EQ(restedSummaryText(754, 90000, std::string("3 mar 2026"), "es-MX"),
              "Descanso hoy: 12m · Total: 1d 1h (25h) desde 3 mar 2026");
    EXPECT_EQ(restedSummaryText(60, 60, std::nullopt, "ES"), "Descanso hoy: 1m · Total: 1m");
}

TEST(RestedTextsTest, TheStatusLineReplacesItsFourFragmentsInSpanishOnly) {
    const std::string held = "Screens rested today: 1 min · auto black-out held; black in 2:06";
    // Only the known fragments change; the figures between them pass through as they are.
    EXPECT_EQ(statLineText(held, "es_ES"), "Pantallas descansadas hoy: 1 min · negro automático en espera; negro en 2:06");
    EXPECT_EQ(statLineText("Screens rested today: 45 s · black in 0:59", "es"),
              "Pantallas descansadas hoy: 45 s · negro en 0:59");
    EXPECT_EQ(statLineText("No rest for your screens yet today · black in 4:00", "es"),
              "Tus pantallas aún no han descansado hoy · negro en 4:00");
    EXPECT_EQ(statLineText(held, "en_GB"), held);
}

TEST(HeroStateTest, AcceptsExactlyTheFourRawValues) {
    EXPECT_EQ(heroStateFromRaw("ready"), HeroState::ready);
    EXPECT_EQ(heroStateFromRaw("black"), HeroState::black);
    EXPECT_EQ(heroStateFromRaw("paused"), HeroState::paused);
    EXPECT_EQ(heroStateFromRaw("permission"), HeroState::permission);
    // Matching is exact, so another case, a trailing space or a shortened word gives no state.
    for (const char* other : {"Ready", "", "ready ", "BLACK", "pause"})
        EXPECT_FALSE(heroStateFromRaw(other)) << other;
    for (HeroState s : {HeroState::ready, HeroState::black, HeroState::paused, HeroState::permission})
        EXPECT_EQ(heroStateFromRaw(rawValue(s)), s);
    EXPECT_EQ(heroTitle(HeroState::permission), "Needs permission");
    EXPECT_EQ(heroTint(HeroState::black), HeroTint::mint);
    EXPECT_EQ(heroTint(HeroState::paused), HeroTint::dimWhite);
}

// The arguments are looked at in order: a true first one gives black, then a false second one
// gives paused, and only after that does the third choose between ready and permission.
TEST(HeroStateTest, TheRefreshPrefersBlackThenPausedThenTrust) {
    EXPECT_EQ(heroStateFor(true, false, false), HeroState::black);
    EXPECT_EQ(heroStateFor(false, false, true), HeroState::paused);
    EXPECT_EQ(heroStateFor(false, true, true), HeroState::ready);
    EXPECT_EQ(heroStateFor(false, true, false), HeroState::permission);
}

TEST(StatsModelTest, TheRefreshWritesFiguresLineCountdownAndProgress) {
    StatsModel stats;
    StatsFigures f;
    f.hero = HeroState::ready;
    f.restedToday = 90;
    f.restedTotal = 30; // stale: never below today
    // The delay holds the remaining seconds, the full delay and the emergency hold.
    f.delay = {125.2, 300, false};
    refreshStats(stats, f);
    EXPECT_EQ(stats.restedSeconds(), 90);
    EXPECT_EQ(stats.totalRestedSeconds(), 90);
    // Rested time is rounded down and the countdown up: 90 s reads 1 min, while 125.2 s left
    // becomes 126, shown as 2:06.
    EXPECT_EQ(stats.text(), "Screens rested today: 1 min · black in 2:06");
    EXPECT_NEAR(stats.progress(), 1 - 125.2 / 300, 1e-9);
    EXPECT_EQ(stats.left(), 126);

    f.delay.emergencyHold = true;
    refreshStats(stats, f);
    EXPECT_EQ(stats.text(), "Screens rested today: 1 min · auto black-out held; black in 2:06");

    // Paused drops the countdown from the line and empties the ring, though the delay figures are
    // still set; 0.4 s of rest counts as none.
    f.hero = HeroState::paused;
    f.restedToday = 0.4;
    refreshStats(stats, f);
    EXPECT_EQ(stats.text(), "No rest for your screens yet today");
    EXPECT_EQ(stats.restedSeconds(), 0);
    EXPECT_EQ(stats.progress(), 0);

    // Black fills the ring whatever the remaining delay says.
    f.hero = HeroState::black;
    refreshStats(stats, f);
    EXPECT_EQ(stats.progress(), 1);
}

TEST(StatsModelTest, ObserversHearOnlyChangesOnceARefreshAndTheRingOnlyMovesOfMoreThanAThousandth) {
    StatsModel stats;
    int told = 0;
    stats.observe([&] { ++told; });
    StatsFigures f;
    f.hero = HeroState::ready;
    f.delay = {150, 300, false};
    refreshStats(stats, f);
    const int first = told;
    EXPECT_EQ(first, 1) << "the line, the countdown and the ring, told at once";
    refreshStats(stats, f);
    EXPECT_EQ(told, first) << "the same figures publish nothing";
    f.delay.remaining = 149.8; // progress moves by 0.00067, the countdown stays 2:30
    refreshStats(stats, f);
    EXPECT_EQ(told, first);
    // A skipped move leaves the stored value at 0.5, so small steps add up against the last
    // published progress and cannot drift by unseen.
    EXPECT_DOUBLE_EQ(stats.progress(), 0.5);
    // Progress is 1 - 149.4 / 300 = 0.502, which is 0.002 from 0.5 and so published; the countdown
    // still rounds up to 150.
    f.delay.remaining = 149.4;
    refreshStats(stats, f);
    EXPECT_NEAR(stats.progress(), 0.502, 1e-9);
    EXPECT_EQ(told, first + 1);
    f.delay.remaining = 148.9; // a second on: the countdown, its line and the ring
    refreshStats(stats, f);
    EXPECT_EQ(stats.left(), 149);
    // Three values changed, yet observers are told once for the whole refresh.
    EXPECT_EQ(told, first + 2);
}

} // namespace
} // anonymous namespace
} // namespace nokto
