/*
 * Checks the row of preset values from selection to layout. Clicks and accessibility steps both
 * end in the pick callback, recorded after the activity notice in one list. The wrapping rules are
 * tested apart from widgets, by handing measured sizes to the pure row computation, and the last
 * tests return to real chips for tint and wrapping.
 */
#include "views/ViewTestSupport.h"

#include "ui/ChipButton.h"
#include "ui/Chips.h"
#include "ui/Flow.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace chips_and_flow_test {

using namespace viewtest;

struct ChipsFixture : ::testing::Test {
    ChipsFixture() {
        application();
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.recordActivity = [this] { calls.push_back("activity"); }; });
    }
    // The chips belong to the host and live until the fixture ends, so a test may make several.
    // The picked value is cut to a whole number for the list: 15.0 is recorded as "pick 15".
    Chips* make(std::vector<ValueStop> stops, double value) {
        auto* chips = new Chips("Black out after", std::move(stops), value, [this](double v) {
            calls.push_back("pick " + std::to_string(int(v)));
        }, &host);
        chips->resize(chips->sizeHint());
        return chips;
    }

    // Kept above the host for the same reason as in any widget fixture: Qt's application object
    // must exist before the first widget.
    ApplicationFirst first;
    QWidget host;
    std::vector<std::string> calls;
};

const std::vector<ValueStop> minutes{{5, "5"}, {15, "15"}, {30, "30"}};

TEST_F(ChipsFixture, TheChipWithinAThousandthIsSelectedElseNoneAndTheValueReadsCustom) {
    struct Case {
        std::vector<ValueStop> stops;
        double value;
        std::optional<std::size_t> selected;
        const char* accessibleValue;
    };
    // The first value is 0.0004 from its stop and selects it; the second is 0.002 away and selects
    // nothing. With two equal stops the first one wins, so a single chip is ever marked.
    const Case cases[] = {
        {minutes, 15.0004, 1, "15"},
        {minutes, 15.002, std::nullopt, "custom"},
        {{{5, "a"}, {5, "b"}}, 5, 0, "a"},
    };
    for (const Case& c : cases) {
        Chips* chips = make(c.stops, c.value);
        EXPECT_EQ(chips->selectedIndex(), c.selected) << c.value;
        // An empty optional equals no index, so in the "custom" case this demands that each chip
        // is unselected.
        for (std::size_t i = 0; i < c.stops.size(); ++i)
            EXPECT_EQ(chips->chip(i)->isSelected(), c.selected == i) << c.value << " chip " << i;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chips);
        EXPECT_EQ(a->role(), QAccessible::Slider);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Black out after"));
        EXPECT_EQ(a->text(QAccessible::Value), QString::fromUtf8(c.accessibleValue));
    }
}

TEST_F(ChipsFixture, AClickRecordsActivityThenPicksAlsoWhenAlreadySelected) {
    Chips* chips = make(minutes, 15);
    ChipButton* chip = chips->chip(1);
    click(*chip, QRectF(chip->rect()).center());
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "pick 15"}));
}

TEST_F(ChipsFixture, AdjustingStepsThroughTheStopsAndHoldsAtTheEnds) {
    struct Case {
        double value;
        bool increment;
        const char* picked;
    };
    // A value between stops goes to the nearest stop in the asked direction, so 7 becomes 15 or 5.
    // At the ends the same stop is picked again: the callback still runs, with an unchanged value.
    const Case cases[] = {{30, true, "pick 30"}, {5, false, "pick 5"}, {7, true, "pick 15"}, {7, false, "pick 5"}, {15, true, "pick 30"}};
    for (const Case& c : cases) {
        calls.clear();
        Chips* chips = make(minutes, c.value);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chips);
        a->actionInterface()->doAction(c.increment ? QAccessibleActionInterface::increaseAction()
                                                   : QAccessibleActionInterface::decreaseAction());
        EXPECT_EQ(calls, (std::vector<std::string>{"activity", c.picked})) << c.value << (c.increment ? " up" : " down");
    }
    calls.clear();
    Chips* empty = make({}, 5);
    empty->accessibleIncrement();
    EXPECT_TRUE(calls.empty()) << "no stops: nothing drawn, nothing adjusted";
    EXPECT_EQ(empty->sizeHint(), QSize(0, 0));
}

TEST_F(ChipsFixture, ANegativeStopAfterTheFirstStandsEightPointsApart) {
    Chips* chips = make({{0, "Off"}, {15, "15"}, {-1, "Never"}}, 0);
    Chips* first = make({{-1, "Never"}, {15, "15"}}, 0);
    // A free-standing unselected chip gives the plain width to compare with. The "Never" chips are
    // unselected too, as the value 0 matches neither of them.
    ChipButton reference("Never", false, {});
    EXPECT_EQ(chips->chip(2)->sizeHint().width(), reference.sizeHint().width() + 8);
    EXPECT_EQ(first->chip(0)->sizeHint().width(), reference.sizeHint().width()) << "a negative first stop gets no gap";
}

// The row computation of the wrapping layout.
TEST(FlowTest, RowsFollowTheEdgeCases) {
    using Item = Flow::Item;
    const double infinite = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Item> items;
        double available;
        std::vector<QRectF> frames;
        QSizeF size;
    };
    // Rows are worked out with a spacing of 6. Two items 40 wide take 86 of 90, and a third would
    // need 132, so it starts a row at 30 + 6 = 36. With separators, 40 + 6 + 4 + 6 + 30 = 86
    // exceeds 80: the separator shrinks to nothing at mid-height and the item wraps. In the last
    // case 40 + 6 + 30 = 76 would fit, but the separator's width still counts, making 92.
    const Case cases[] = {
        {"none", {}, 100, {}, {0, 0}},
        {"one alone is its measured size", {{{40, 20}, {}}}, infinite, {{0, 0, 40, 20}}, {40, 20}},
        {"a 20 and a 30 high: the first moves down 5", {{{40, 20}, {}}, {{40, 30}, {}}}, 200,
         {{0, 5, 40, 20}, {46, 0, 40, 30}}, {86, 30}},
        {"the next row begins 30 + spacing below", {{{40, 20}, {}}, {{40, 30}, {}}, {{40, 10}, {}}}, 90,
         {{0, 5, 40, 20}, {46, 0, 40, 30}, {0, 36, 40, 10}}, {86, 46}},
        {"too wide: alone, measured at the available width", {{{30, 10}, {}}, {{150, 10}, {}}, {{30, 10}, {}}}, 100,
         {{0, 0, 30, 10}, {0, 16, 100, 10}, {0, 32, 30, 10}}, {100, 42}},
        {"a wrapping item grows for the narrower proposal",
         {{{150, 10}, [](double w) { return QSizeF(w, 10 * std::ceil(150 / w)); }}}, 100, {{0, 0, 100, 20}}, {100, 20}},
        {"a separator between two items of one row", {{{40, 10}, {}}, {{4, 10}, {}, true}, {{30, 10}, {}}}, 100,
         {{0, 0, 40, 10}, {46, 0, 4, 10}, {56, 0, 30, 10}}, {86, 10}},
        {"a separator gives way where the next item starts a row",
         {{{40, 10}, {}}, {{4, 10}, {}, true}, {{30, 10}, {}}}, 80, {{0, 0, 40, 10}, {46, 5, 0, 0}, {0, 16, 30, 10}},
         {40, 26}},
        {"the next item starts the row even where it alone would fit",
         {{{40, 10}, {}}, {{10, 10}, {}, true}, {{30, 10}, {}}}, 80, {{0, 0, 40, 10}, {46, 5, 0, 0}, {0, 16, 30, 10}},
         {40, 26}},
    };
    for (const Case& c : cases) {
        const Flow::Placement placed = Flow::arrange(c.items, c.available, 6);
        EXPECT_EQ(placed.frames, c.frames) << c.name;
        EXPECT_EQ(placed.size, c.size) << c.name;
    }
}

TEST_F(ChipsFixture, TheSelectedChipIsTintedWithTheAccent) {
    Chips* chips = make(minutes, 15);
    // Blue minus red measures the tint apart from brightness. The backdrop alone gives 16 - 12 =
    // 4, and white at 0.06 keeps it near that, while the accent raises it. The pixel at x = 6 lies
    // left of the text.
    auto tintAt = [](ChipButton* chip, bool plain) {
        // Set on the chip itself before each rendering, so the two calls inside one comparison may
        // run in either order.
        setEnvironment(*chip, [plain](EnvironmentOverrides& o) { o.plain = plain; });
        const QColor c = renderOver(*chip, QColor(12, 13, 16)).pixelColor(6, chip->height() / 2);
        return c.blue() - c.red();
    };
    EXPECT_GE(tintAt(chips->chip(1), false), 15) << "accent at 0.18";
    EXPECT_LE(tintAt(chips->chip(0), false), 6) << "white at 0.06";
    EXPECT_GT(tintAt(chips->chip(1), true), tintAt(chips->chip(1), false) + 6) << "accent at 0.30 when plain";
}

TEST_F(ChipsFixture, ChipsWrapWhenNarrow) {
    Chips* chips = make({{5, "5 min"}, {15, "15 min"}, {30, "30 min"}, {60, "1 h"}}, 5);
    const int oneRow = chips->sizeHint().height();
    EXPECT_EQ(oneRow, 30);
    // The width exceeds the first chip by 2 points, less than the spacing of 6, so no second chip
    // fits beside it. Four rows and three gaps make 120 + 18 = 138.
    EXPECT_GE(chips->heightForWidth(chips->chip(0)->sizeHint().width() + 2), 4 * 30 + 3 * 6);
}

} // namespace
} // anonymous namespace
} // namespace nokto
