/*
 * Sends synthetic pointer, key and accessibility input to a tick ruler and checks where its
 * pointer lands and what it reports, then checks the tick counts and brightness, and the lit ticks
 * of a micro ruler. The fixture's host widget carries a simulated clock and an activity hook.
 * Picks and activity go into one shared list, so the tests check their order as well as their
 * content. The pick callback only logs, so a ruler's value moves when a test calls setValue, and
 * an eased pointer moves on when the test advances the clock.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "ui/FerroMicroRuler.h"
#include "ui/FerroTickRuler.h"
#include "ui/RulerLabel.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace tick_ruler_test {

using namespace viewtest;

// A ruler 224 points wide: its usable track is 200 points, from x = 12 to x = 212.
struct RulerFixture : ::testing::Test {
    RulerFixture() {
        application();
        // The overrides sit on the host, the parent of the rulers made later, so this has to come
        // before the first make().
        setEnvironment(host, [this](EnvironmentOverrides& o) {
            o.clock = &clock;
            o.recordActivity = [this] { calls.push_back("activity"); };
        });
    }
    // Builds a ruler as a child of the host, which deletes it at the end of the test unless the
    // test does so first. Picked values are logged as whole numbers, which is exact for the stops
    // used here.
    FerroTickRuler* make(std::vector<ValueStop> stops, double value) {
        auto* ruler = new FerroTickRuler("Speed", std::move(stops), value, [this](double v) {
            calls.push_back("pick " + std::to_string(int(v)));
        }, &host);
        // The width fixes the track the x values in the tests are worked out from; another width
        // would shift them all.
        ruler->resize(224, ruler->sizeHint().height());
        return ruler;
    }

    // Declaration order matters: the application exists before the host widget is built, and the
    // host with its rulers is destroyed before the clock they use.
    ApplicationFirst first;
    SimRunLoop clock;
    QWidget host;
    std::vector<std::string> calls;
};

// Stops are spaced evenly by index, not by value: on the 200-point track these sit at x = 12, 62,
// 112, 162 and 212.
const std::vector<ValueStop> fiveStops{{0, "0"}, {10, "10"}, {20, "20"}, {40, "40"}, {80, "80"}};

TEST_F(RulerFixture, DraggingFollowsThePointerAndPicksTheNearestStopOnRelease) {
    FerroTickRuler* ruler = make(fiveStops, 0);
    press(*ruler, {12, 18});
    dragTo(*ruler, {100, 18});
    EXPECT_TRUE(ruler->drag().dragging);
    // (100 − 12) / 200 = 0.44 of the track; over the four gaps that is 1.76, nearest to index 2,
    // the stop 20.
    EXPECT_DOUBLE_EQ(*ruler->drag().liveFraction, 0.44);
    EXPECT_EQ(ruler->drag().previewIndex, 2u);
    EXPECT_DOUBLE_EQ(*ruler->pointerX(), 100) << "the pointer follows the drag at once";
    EXPECT_TRUE(ruler->label(2)->isShown());
    EXPECT_TRUE(calls.empty()) << "the value does not change while dragging";
    release(*ruler, {100, 18});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 20"}));
    EXPECT_FALSE(ruler->drag().dragging);
    EXPECT_FALSE(ruler->drag().liveFraction);
}

TEST_F(RulerFixture, APlainClickPicksTheStopNearestItOnce) {
    FerroTickRuler* ruler = make(fiveStops, 0);
    // (170 − 12) / 200 × 4 = 3.16, so index 3, the stop 40, is nearest. The click has no move
    // between press and release.
    click(*ruler, {170, 18});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 40"}));
}

TEST_F(RulerFixture, DraggingPastEitherEndPinsThePointerAndPicksTheEndStop) {
    FerroTickRuler* ruler = make(fiveStops, 20);
    press(*ruler, {100, 18});
    dragTo(*ruler, {-60, 18});
    EXPECT_DOUBLE_EQ(*ruler->pointerX(), 12);
    release(*ruler, {-60, 18});
    press(*ruler, {100, 18});
    dragTo(*ruler, {400, 18});
    EXPECT_DOUBLE_EQ(*ruler->pointerX(), 212);
    release(*ruler, {400, 18});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 0", "activity", "pick 80"}));
}

TEST_F(RulerFixture, ThePointerSitsOnAMatchingStopOrBetweenStopsByValue) {
    struct Case {
        const char* name;
        std::vector<ValueStop> stops;
        double value;
        std::optional<double> x;
        const char* accessibleValue;
    };
    // A value between stops is placed by its share of the gap: 30 is halfway from 20 (x = 112) to
    // 40 (x = 162), so 137. A negative stop keeps its place on the track but takes no part in
    // this: with -1, 0 and 10 at x = 12, 112 and 212, the value 5 lands at 162. 40.0005 still
    // counts as the stop 40.
    const Case cases[] = {
        {"on a stop", fiveStops, 40.0005, 162, "40"},
        {"between 20 and 40", fiveStops, 30, 137, "custom"},
        {"below the first", fiveStops, -5, 12, "custom"},
        {"above the last", fiveStops, 500, 212, "custom"},
        {"a negative stop is skipped", {{-1, "Never"}, {0, "0"}, {10, "10"}}, 5, 12 + 0.75 * 200, "custom"},
        {"a negative stop still matches", {{-1, "Never"}, {0, "0"}, {10, "10"}}, -1, 12, "Never"},
        {"one stop sits in the middle", {{7, "7"}}, 7, 112, "7"},
        {"only negative stops and no match: no pointer", {{-1, "Never"}, {-2, "Off"}}, 5, std::nullopt, "custom"},
    };
    for (const Case& c : cases) {
        FerroTickRuler* ruler = make(c.stops, c.value);
        EXPECT_EQ(ruler->pointerX(), c.x) << c.name;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(ruler);
        EXPECT_EQ(a->role(), QAccessible::Slider) << c.name;
        EXPECT_EQ(a->text(QAccessible::Value), QString::fromUtf8(c.accessibleValue)) << c.name;
    }
}

TEST_F(RulerFixture, WithOneStopEveryDragPicksIt) {
    FerroTickRuler* ruler = make({{7, "7"}}, 3);
    // The only stop sits at x = 112, far from this click, and the starting value 3 matches no
    // stop.
    click(*ruler, {200, 18});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 7"}));
}

TEST_F(RulerFixture, WithoutStopsThereIsNoPointerAndNothingIsPicked) {
    FerroTickRuler* ruler = make({}, 3);
    EXPECT_FALSE(ruler->pointerX());
    click(*ruler, {100, 18});
    ruler->accessibleIncrement();
    EXPECT_TRUE(calls.empty());
}

TEST_F(RulerFixture, ALabelPicksItsStopAndAdjustingHoldsAtTheEnds) {
    FerroTickRuler* ruler = make(fiveStops, 80);
    RulerLabel* label = ruler->label(1);
    click(*label, QRectF(label->rect()).center());
    // The click on the label logged 10 but left the value at 80, so this step starts from the last
    // stop and picks it again; from 10 it would have picked 20.
    ruler->accessibleIncrement();
    ruler->setValue(0);
    ruler->accessibleDecrement();
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 10", "activity", "pick 80", "activity", "pick 0"}));
}

// With the focus the ruler answers the keys as a slider does: from the stop it is at, or between stops from the
// one nearest its pointer, held at the ends.
TEST_F(RulerFixture, KeysStepThroughTheStopsAsOnASlider) {
    struct Case {
        double value;
        int key;
        const char* picked;
    };
    // Page keys move two stops: from 10 to 40, and back. The value 35 puts the pointer at 112 +
    // 0.75 × 50 = 149.5, nearest to the stop 40, so Right gives 80 and Left gives 20. A step held
    // at an end still reports its pick.
    const Case cases[] = {
        {20, Qt::Key_Right, "pick 40"}, {20, Qt::Key_Up, "pick 40"},      {20, Qt::Key_Left, "pick 10"},
        {20, Qt::Key_Down, "pick 10"},  {10, Qt::Key_PageUp, "pick 40"},  {40, Qt::Key_PageDown, "pick 10"},
        {10, Qt::Key_End, "pick 80"},   {40, Qt::Key_Home, "pick 0"},     {80, Qt::Key_Right, "pick 80"},
        {0, Qt::Key_PageDown, "pick 0"}, {35, Qt::Key_Right, "pick 80"},  {35, Qt::Key_Left, "pick 20"},
    };
    for (const Case& c : cases) {
        // The log is shared by all the cases, so each starts with an empty one.
        calls.clear();
        FerroTickRuler* ruler = make(fiveStops, c.value);
        EXPECT_EQ(ruler->focusPolicy(), Qt::StrongFocus);
        EXPECT_TRUE(sendKey(*ruler, c.key));
        EXPECT_EQ(calls, (std::vector<std::string>{"activity", c.picked})) << c.value << " key " << c.key;
        delete ruler;
    }
}

TEST_F(RulerFixture, APickedValueEasesThePointerThereInAFifteenthOfASecond) {
    FerroTickRuler* ruler = make(fiveStops, 0);
    EXPECT_DOUBLE_EQ(*ruler->pointerX(), 12);
    ruler->setValue(80);
    const double start = *ruler->pointerX();
    // The two advances bracket the end of the move: still under way after 0.05 s, exactly on the
    // last stop by 0.25 s.
    clock.advanceBy(0.05);
    const double during = *ruler->pointerX();
    clock.advanceBy(0.2);
    EXPECT_LT(start, during);
    EXPECT_LT(during, 212);
    EXPECT_DOUBLE_EQ(*ruler->pointerX(), 212);
}

TEST(TickRulerTicksTest, TickCountFollowsTheStops) {
    // The counts fit eight ticks a gap plus one, held between 17 and 37: five stops give 4 × 8 + 1
    // = 33, while six would give 41 and stay at 37.
    const std::pair<std::size_t, int> cases[] = {{0, 17}, {1, 17}, {3, 17}, {4, 25}, {5, 33}, {6, 37}, {9, 37}};
    for (const auto& [stops, ticks] : cases)
        EXPECT_EQ(FerroTickRuler::tickCount(stops), ticks) << stops;
}

TEST_F(RulerFixture, TicksBrightenNearThePointerExceptWhenPlain) {
    // Five stops give 33 ticks, one every 6.25 points: ticks 13 and 14 sit at 93.25 and 99.5.
    FerroTickRuler* ruler = make(fiveStops, 0);
    ruler->resize(224, ruler->height());
    // Over black the red channel is a direct measure of a light tick's opacity. Pixel column 99
    // covers the tick at 99.5.
    auto tickAt = [&](int x) { return renderOver(*ruler).pixelColor(x, 18).red(); };
    // With the pointer at x = 12 this tick is 87.5 points away, beyond the 38 points within which
    // ticks brighten.
    const int far = tickAt(99);
    ruler->setValue(20); // the pointer at x = 112
    // Lets the pointer finish easing; the tick is then 12.5 points from it, giving an opacity of
    // about 0.5 against 0.15.
    clock.advanceBy(1);
    const int nearPointer = tickAt(99);
    EXPECT_GT(nearPointer, far + 40) << "0.15 + 0.52 × (1 − 12.5 / 38) instead of 0.15";
    setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = true; });
    EXPECT_NEAR(tickAt(99), over(0.34, 255), 12) << "plain ticks keep their fixed opacity";
}

TEST(MicroRulerTest, LightsTicksFromTheLeadingEdge) {
    // This test has no fixture to create the application, so it does so itself.
    application();
    struct Case {
        double progress;
        int ticks;
        double sweep;
        int lit;
        int drawn;
    };
    // Lit ticks are progress × sweep × drawn ticks: 1 × 0.25 × 24 = 6. Fewer than eight ticks are
    // raised to eight, so 0.5 of 5 lights 4 of 8, and progress above 1 counts as 1.
    const Case cases[] = {{0.5, 24, 1, 12, 24}, {0.5, 5, 1, 4, 8}, {0, 24, 1, 0, 24}, {1.5, 24, 1, 24, 24}, {1, 24, 0.25, 6, 24}};
    for (const Case& c : cases) {
        FerroMicroRuler ruler(c.progress, c.ticks, c.sweep);
        EXPECT_EQ(ruler.litTicks(), c.lit) << c.progress << " " << c.ticks;
        EXPECT_EQ(ruler.drawnTicks(), c.drawn);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
