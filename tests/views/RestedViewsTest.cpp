/*
 * Drives a StatsModel and checks what the views built on it show. Each view is constructed before
 * the figures are set, so the expectations cover changes that reach a live view, not only its
 * first state. The views get no direct input here: a change goes in through the model's setters
 * and is read back from the view.
 */
#include "views/ViewTestSupport.h"

#include "settings/home/EssentialsRestedPill.h"
#include "settings/home/StatLine.h"
#include "settings/StatsModel.h"
#include "settings/view/SidebarRestedCard.h"
#include "ui/FerroMicroRuler.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace rested_views_test {

using namespace viewtest;

struct RestedViewsFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse. Qt needs its application object
    // before the first QWidget, so host must stay below this one.
    ApplicationFirst first;
    StatsModel stats; // outlives the views that observe it
    QWidget host;
};

TEST_F(RestedViewsFixture, ThePillAppearsFromAMinuteOfRestAndUsesTheLargerFigure) {
    auto* pill = new EssentialsRestedPill(stats, false, &host);
    stats.setRestedSeconds(59);
    EXPECT_FALSE(pill->isShown());
    EXPECT_EQ(pill->sizeHint(), QSize(0, 0)) << "it takes no room";
    stats.setRestedSeconds(60);
    EXPECT_TRUE(pill->isShown());
    EXPECT_GT(pill->sizeHint().width(), 0);
    stats.setTotalRestedSeconds(30); // stale: smaller than today
    // The larger of 30 and 60 seconds is 60, so both figures read 1m.
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Rested today: 1m · All time: 1m"));
    EXPECT_EQ(pill->accessibleName(), pill->toolTip());
}

TEST_F(RestedViewsFixture, TheCardFillsItsRulerInFourHoursAndShowsTheCompactTotalFromAMinute) {
    auto* card = new SidebarRestedCard(stats, {}, new QPushButton(QStringLiteral("Replay")), &host);
    ASSERT_NE(card->ruler(), nullptr);
    stats.setRestedSeconds(7200);
    EXPECT_EQ(card->ruler()->litTicks(), 12) << "two hours light half of 24 ticks";
    stats.setRestedSeconds(14400);
    EXPECT_EQ(card->ruler()->litTicks(), 24);
    // Uncapped, 20000 / 14400 * 24 would be about 33 ticks.
    stats.setRestedSeconds(20000);
    EXPECT_EQ(card->ruler()->litTicks(), 24) << "full beyond four hours";

    // The shared model already holds 20000 seconds, which would put the compact card past its
    // minute from the start.
    StatsModel fresh;
    SidebarRestedCard compact(fresh, {.compact = true}, nullptr);
    EXPECT_EQ(compact.ruler(), nullptr);
    fresh.setTotalRestedSeconds(59);
    EXPECT_FALSE(compact.showsCompactTotal());
    fresh.setRestedSeconds(60); // the total line uses the larger of the two
    EXPECT_TRUE(compact.showsCompactTotal());
    EXPECT_EQ(compact.toolTip(), QStringLiteral("Rested today: 1m · All time: 1m"));
}

TEST_F(RestedViewsFixture, TheStatusLineFollowsTheModel) {
    auto* line = new StatLine(stats, &host);
    EXPECT_TRUE(line->text().isEmpty()) << "empty before the first refresh";
    stats.setText("Screens rested today: 12 min · black in 1:05");
    EXPECT_EQ(line->text(), QStringLiteral("Screens rested today: 12 min · black in 1:05"));
    EXPECT_TRUE(line->hasHeightForWidth()) << "it wraps instead of cutting the line";
}

} // namespace
} // anonymous namespace
} // namespace nokto
