// Resting browser bars through the program as composed: a pinned browser window lit over the black shows its
// page without its bar strip; the strip lights while the user points at it, drags from it or types in its
// location bar, and goes dark 1.5 s after; a shrunk window carries its bars scaled; the bars are measured
// again on the intervals the reads follow; a window number handed to a new window inherits nothing; a click
// on the top of a dark browser window lights it for a moment.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "lighting/PinStore.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace resting_browser_bars_test {

using json = nlohmann::json;
using test::logLinesStartingWith;

constexpr pid_t browserPid = 71;
constexpr double H = 1080;
const WindowRect bounds{100, 100, 1280, 800};
constexpr Color blue{0.2, 0.4, 0.8, 1};

json frame(const WindowRect& r) {
    return json::array({{r.x, r.y}, {r.width, r.height}});
}

// The browser's tree: tabs and toolbar, then the page `barHeight` below the window's top (none: no page).
json browserTree(const WindowRect& window, std::optional<double> barHeight) {
    json children =
        json::array({json{{"role", "AXToolbar"}, {"frame", frame({window.x, window.y, window.width, 40})}}});
    if (barHeight)
        children.push_back(json{
            {"role", "AXWebArea"},
            {"frame", frame({window.x, window.y + *barHeight, window.width, window.height - *barHeight})},
            {"children", json::array()}});
    return json{
        {"windows",
         json::array({json{{"role", "AXWindow"}, {"frame", frame(window)}, {"children", children}}})}};
}

// A point of the window in screen coordinates, `depth` points below its top edge.
Point inWindow(double depth, double x = 500) {
    return {x, H - (bounds.y + depth)};
}

class RestingBrowserBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, H}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("restBrowserBars", Value(true));
        // Follow the mouse, so pointing and dragging over the black wake nothing.
        desk.defaults().set("spotlight", Value(true));
        // Started long before, so its window is no newly opened one.
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 1.7e9});
        SimWindowSpec spec;
        spec.pid = browserPid;
        spec.owner = "Chromium";
        spec.title = "Reading - Chromium";
        spec.bounds = bounds;
        spec.color = blue;
        window = desk.addWindow(spec);
        desk.accessibility().loadApp(browserPid, browserTree(bounds, 80));
        desk.input().placePointer({1700, 100}); // over the black, beside the window
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    // Launches with the browser window pinned, so it is lit as a whole, and blacks out.
    void start(bool pinned = true) {
        program = composeProgram(desk.platform());
        c = &program->controller();
        desk.runLoop().runUntilIdle(); // the desktop's notices of the apps set up before the launch
        program->launch();
        if (pinned)
            c->keep.pins->toggle(window);
        c->performBlackOutNow();
        advance(3);
        ASSERT_TRUE(c->isBlackShown());
    }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }
    WallTime now() { return desk.runLoop().now(); }
    bool barsLit() const { return desk.colorAt(inWindow(40)) == blue; }
    bool pageLit() const { return desk.colorAt(inWindow(400)) == blue; }
    const BrowserBarState& bars() const { return c->videoState.bars; }

    SimDesktop desk;
    std::unique_ptr<Program> program;
    Controller* c = nullptr;
    std::uint32_t window = 0;
};

TEST_F(RestingBrowserBarsTest, ThePageStaysLitAndTheBarsRestOnceTheyWereLastUsedOneAndAHalfSecondsAgo) {
    start();
    ASSERT_EQ(logLinesStartingWith("browser bars rest: 80 pt (Chromium)"), 1);
    EXPECT_TRUE(pageLit());
    EXPECT_FALSE(barsLit());
    EXPECT_TRUE(desk.isBlackAt(inWindow(79)));
    EXPECT_EQ(desk.colorAt(inWindow(81)), blue) << "the hole starts 80 pt below the window's top";

    struct Case {
        double usedAgo;
        bool barsLit;
    };
    for (const Case& row : {Case{1.6, false}, Case{1.4, true}}) {
        c->videoState.bars.stillLastUse[window] = now() - row.usedAgo;
        c->applyLitScene();
        EXPECT_EQ(barsLit(), row.barsLit) << "last used " << row.usedAgo << " s ago";
        EXPECT_TRUE(pageLit());
    }
    std::vector<LitPart> parts;
    c->withWindowScene([&] { parts = c->litParts(); });
    ASSERT_FALSE(parts.empty());
    for (const LitPart& part : parts) {
        EXPECT_EQ(part.lit.window.id, window);
        EXPECT_EQ(part.lit.cornerRadius, 0) << "square while the bars may rest, though nothing is cut now";
        EXPECT_FALSE(part.lit.cornerBounds);
    }

    advance(25);
    EXPECT_EQ(logLinesStartingWith("browser bars rest: 80 pt (Chromium)"), 1) << "equal results are silent";
}

TEST_F(RestingBrowserBarsTest, PointingAtTheBarsLightsThemUntilOneAndAHalfSecondsAfterThePointerLeft) {
    start();
    desk.movePointer(inWindow(40));
    advance(0.5);
    EXPECT_TRUE(barsLit());
    advance(4);
    EXPECT_TRUE(barsLit()) << "in use at every pass";

    desk.movePointer(inWindow(400));
    advance(1.2);
    EXPECT_TRUE(barsLit());
    advance(0.8);
    EXPECT_FALSE(barsLit());
    EXPECT_TRUE(pageLit());
}

TEST_F(RestingBrowserBarsTest, ADragFromTheBarsKeepsThemLitWhileTheButtonIsHeld) {
    start();
    desk.movePointer(inWindow(40));
    advance(0.5);
    desk.mouseDown(inWindow(40));
    advance(0.3);
    desk.movePointer(inWindow(300));
    desk.movePointer(inWindow(500));
    advance(4);
    EXPECT_TRUE(barsLit()) << "the button is held over the window";
    EXPECT_TRUE(bars().stillBarDrag.count(window));

    desk.mouseUp(inWindow(500));
    advance(1.0);
    EXPECT_TRUE(bars().stillBarDrag.empty());
    advance(1.0);
    EXPECT_FALSE(barsLit()) << "released: dark 1.5 s after the last use";
}

TEST_F(RestingBrowserBarsTest, TheTextFocusInTheLocationBarKeepsTheBarsLit) {
    start();
    struct Case {
        const char* name;
        WindowRect field;
        std::optional<bool> isTextInput;
        bool barsLit;
    };
    const Case cases[] = {
        {"the location field", {300, 145, 700, 28}, true, true},
        {"a tall field starting in the bars", {100, 150, 1280, 400}, true, true},
        {"a field in the page", {300, 400, 700, 28}, true, false},
        {"a button in the bars", {300, 145, 40, 28}, false, false},
        {"a role that could not be read", {300, 145, 700, 28}, std::nullopt, false},
    };
    for (const Case& row : cases) {
        c->videoState.bars.stillLastUse.clear();
        c->videoState.stillFocus = {browserPid, row.field, row.isTextInput, now()};
        advance(2);
        EXPECT_EQ(barsLit(), row.barsLit) << row.name;
    }
}

TEST_F(RestingBrowserBarsTest, AShrunkWindowCarriesItsBarsScaled) {
    start();
    struct Case {
        const char* name;
        WindowRect shrunk;
        double darkAbove; // the strip's height on the shrunk window; 0: the whole window is lit
    };
    const Case cases[] = {
        {"shrunk to half", {100, 100, 640, 400}, 40},
        {"shrunk to 5 % of its width", {100, 100, 64, 40}, 0},
    };
    for (const Case& row : cases) {
        desk.windows().moveWindow(window, row.shrunk);
        advance(2);
        const Point top{row.shrunk.x + row.shrunk.width / 2, H - (row.shrunk.y + 2)};
        const Point below{top.x, H - (row.shrunk.y + row.darkAbove + 2)};
        EXPECT_EQ(desk.isBlackAt(top), row.darkAbove > 0) << row.name;
        EXPECT_EQ(desk.colorAt(below), blue) << row.name;
        if (row.darkAbove > 0) {
            EXPECT_TRUE(desk.isBlackAt({top.x, H - (row.shrunk.y + row.darkAbove - 2)})) << row.name;
        }
    }
}

TEST_F(RestingBrowserBarsTest, FiveReadsWithoutBarsThenOneEveryTenSeconds) {
    desk.accessibility().loadApp(browserPid, browserTree(bounds, std::nullopt));
    start();
    // Each read with the misses in a row it made.
    std::vector<std::pair<WallTime, int>> reads;
    for (int step = 0; step < 30 * 20; ++step) {
        const MeasuredBrowserBars& entry = bars().stillBars.at(window);
        if (reads.empty() || entry.readAt != reads.back().first)
            reads.emplace_back(entry.readAt, bars().stillMissed.at(window));
        advance(0.05);
    }
    int checked = 0;
    for (std::size_t i = 1; i < reads.size(); ++i) {
        const int misses = reads[i - 1].second;
        const Seconds gap = reads[i].first - reads[i - 1].first;
        if (misses < 5) {
            EXPECT_LT(gap, 2) << "after " << misses << " misses";
        } else {
            EXPECT_GE(gap, 10) << "after " << misses << " misses";
            EXPECT_LT(gap, 11) << "after " << misses << " misses";
        }
        checked += misses == 4 || misses == 5;
    }
    EXPECT_EQ(checked, 2) << "the fifth and the sixth read were seen";
    EXPECT_EQ(logLinesStartingWith("browser bars not found: nothing rests (Chromium)"), 1);
    EXPECT_TRUE(barsLit()) << "a window without bars keeps its whole hole";
}

TEST_F(RestingBrowserBarsTest, AWindowNumberHandedToAnotherWindowInheritsNoBars) {
    start();
    ASSERT_TRUE(bars().stillBars.at(window).bars);
    // The window leaves the list; a window without bars (a pop-up of the same size) comes with its number.
    desk.windows().setWindowOnScreen(window, false);
    advance(1);
    EXPECT_FALSE(bars().stillBars.count(window));
    EXPECT_FALSE(bars().stillMissed.count(window));
    desk.accessibility().loadApp(browserPid, browserTree(bounds, std::nullopt));
    desk.windows().setWindowOnScreen(window, true);
    advance(1);
    EXPECT_TRUE(barsLit()) << "measured anew: nothing rests";
    EXPECT_EQ(logLinesStartingWith("browser bars not found: nothing rests (Chromium)"), 1);
}

TEST_F(RestingBrowserBarsTest, AClickOnTheTopOfADarkBrowserWindowLightsItForFourAndAHalfSeconds) {
    desk.defaults().set("followTrigger", Value("hover"));
    start(/*pinned*/ false);
    ASSERT_FALSE(pageLit());
    ASSERT_TRUE(bars().stillBars.empty()) << "no bars known: the top 96 pt count";
    struct Case {
        const char* name;
        double depth;
        bool lit;
    };
    for (const Case& row : {Case{"below the top 96 pt", 120, false}, Case{"in the top 96 pt", 90, true}}) {
        const WallTime at = now();
        desk.click(inWindow(row.depth));
        EXPECT_EQ(c->scene.spot.count(window) > 0, row.lit) << row.name;
        EXPECT_EQ(bars().stillLastUse.count(window) > 0, row.lit) << row.name;
        if (row.lit) {
            EXPECT_DOUBLE_EQ(c->scene.spot.at(window).at, at + 4.5);
            EXPECT_EQ(logLinesStartingWith("browser bar click: lighting Chromium"), 1);
            EXPECT_TRUE(pageLit());
        }
    }
}

TEST_F(RestingBrowserBarsTest, AClickLowerInADarkWindowOnlyGrantsItsSpotEightSeconds) {
    start(/*pinned*/ false); // Follow the mouse on click: the click itself lights the window
    const WallTime at = now();
    desk.click(inWindow(300));
    ASSERT_TRUE(c->scene.spot.count(window));
    EXPECT_DOUBLE_EQ(c->lighting.spotGraceUntil.at(window), at + 8);
    EXPECT_FALSE(bars().stillLastUse.count(window)) << "not on the bars";
    EXPECT_EQ(logLinesStartingWith("browser bar click: "), 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
