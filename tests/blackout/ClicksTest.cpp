/*
 * Clicks on the black are judged by mode: Away leaves them to the input pass, Work Focus brings
 * the window under the pointer to the front, a launcher panel only holds the spots, and Custom
 * reveals the covered window. A triple click leaves the black in Work Focus and Custom. The tests
 * either call the controller's click handlers directly, which act at once, or send desk.click
 * through the simulated input and then advance the clock. FakeModes supplies Custom's windows and
 * marks and records what the controller asked of it.
 */
#include "BlackoutFixture.h"

#include "blackout/LauncherPanel.h"
#include "modes/Modes.h"

namespace nokto {
namespace {
namespace clicks_test {

class ClicksTest : public BlackoutFixture {};

// With the grace pushed 100 seconds ahead, the input pass ignores both clicks, so a dismissal here
// could only come from a double-click handler of the black itself.
TEST_F(ClicksTest, DoubleClickInAwayIsLeftToTheInputPass) {
    c().performBlackOutNow();
    advance(3);
    state().graceUntil = uptime() + 100; // hold the input pass off
    desk.click({300, 300}, 1);
    desk.click({300, 300}, 2);
    advance(0.5);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_FALSE(logged("dismissed (double-click"));
}

// The point (200, 200) lies inside the window's 100 to 500 by 100 to 400. The click puts that
// window at the front of the history and its app in front. No time passes after the first 3
// seconds, hence "after 3s" at the exit.
TEST_F(ClicksTest, WorkFocusClickAdmitsTheWindowUnderThePointerAndTripleClickExits) {
    RunningApp app;
    app.pid = 77;
    app.name = "App";
    desk.addApp(app);
    const std::uint32_t window = addWindow({100, 100, 400, 300});
    c().startWorkFocus(false);
    advance(3);
    ASSERT_TRUE(c().isBlackShown());
    c().blackClicked({200, 200});
    EXPECT_EQ(state().workFocus.history.front(), window);
    EXPECT_EQ(desk.workspace().frontmostApp()->pid, 77);
    EXPECT_EQ(lastLog("work focus: click on the black"), "work focus: click on the black over App: brought to the front");

    c().blackDoubleClicked(); // acts as a single click
    EXPECT_TRUE(c().isBlackShown());
    c().blackTripleClicked();
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(lastLog("dismissed ("), "dismissed (triple-click on black) after 3s");
}

// The window belongs to this program's own process id, so the same click neither enters the
// history nor logs a line.
TEST_F(ClicksTest, WorkFocusClickOverOurOwnWindowDoesNothing) {
    addWindow({100, 100, 400, 300}, desk.workspace().ownPid(), "Nokto");
    c().startWorkFocus(false);
    advance(1);
    c().blackClicked({200, 200});
    EXPECT_TRUE(state().workFocus.history.empty());
    EXPECT_FALSE(logged("work focus: click on"));
}

// Each refused row breaks one condition for a panel: its layer, its size, its owner process, not
// filling a covered screen, or lying under the click.
TEST_F(ClicksTest, LauncherPanels) {
    const std::vector<Rect> covered{{0, 0, 1000, 800}};
    struct Case {
        const char* name;
        WindowInfo window;
        bool found;
    };
    // Window bounds are top-left origin on an 800 pt high first screen; the click is at (150, 700).
    const std::vector<Case> cases{
        {"Raycast 300 x 80 at layer 8", {1, 9, "Raycast", {100, 60, 300, 80}, 8}, true},
        {"a plain app at layer 0", {2, 9, "Editor", {100, 60, 300, 80}, 0}, false},
        {"too small", {3, 9, "Raycast", {100, 60, 100, 80}, 8}, false},
        {"ours", {4, 4242, "Raycast", {100, 60, 300, 80}, 8}, false},
        {"covers the screen", {5, 9, "Raycast", {0, 0, 1000, 800}, 8}, false},
        {"dictation HUD", {6, 9, "superwhisper", {100, 60, 300, 80}, 3}, true},
        {"elsewhere", {7, 9, "Raycast", {600, 60, 300, 80}, 8}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The click's y counts from the bottom, so 700 becomes 800 - 700 = 100 from the top. That
        // is inside a panel spanning 60 to 140, and x 150 is inside 100 to 400. The panel starting
        // at x 600 misses it.
        EXPECT_EQ(launcherPanelAt({k.window}, covered, 4242, {150, 700}, 800).has_value(), k.found);
    }
}

TEST_F(ClicksTest, ClickOnALauncherPanelOnlyHoldsTheSpots) {
    set("spotlight", true);
    desk.addWindow(SimWindowSpec{9, "Raycast", "", {100, 60, 300, 80}, 8, 1, blue, true, false});
    c().performBlackOutNow();
    advance(1);
    // A spot the user lit earlier: a hold moves its time to the click.
    c().scene.spot[4321] = SpotEntry{WindowInfo{4321, 77, "App", {500, 500, 100, 100}, 0}, now() - 30};
    c().blackClicked({150, 700});
    EXPECT_EQ(c().scene.spot.at(4321).at, now());
    EXPECT_EQ(modes.pointerTracks, 0);
    // This point is right of the panel, which ends at x 400, so the click goes on to the ordinary
    // pointer tracking that the first click never reached.
    c().blackClicked({600, 300});
    EXPECT_EQ(modes.pointerTracks, 1);
}

TEST_F(ClicksTest, CustomModeShowsItsCoversWithoutAnEffectAndClicksOnThemReveal) {
    const std::uint32_t vanished = addWindow({600, 100, 300, 300});
    set("focusMode", true);
    // Custom marked the window to vanish: its cover lies over it.
    modes.custom.windows = {WindowInfo{vanished, 77, "App", toWindowServer(Rect{600, 100, 300, 300}, 800), 0}};
    modes.custom.actions = {{vanished, CustomAction::vanish}};
    // The point arrives in screen coordinates with y from the bottom, so it is tested against the
    // unconverted rectangle, while the window handed back carries window-server bounds.
    modes.customWindowUnder = [&](Point p) {
        std::optional<std::pair<WindowInfo, bool>> out;
        if (Rect{600, 100, 300, 300}.contains(p))
            out = std::make_pair(WindowInfo{vanished, 77, "App", toWindowServer(Rect{600, 100, 300, 300}, 800), 0}, true);
        return out;
    };
    c().performBlackOutNow();
    ASSERT_TRUE(state().customRunning);
    EXPECT_TRUE(desk.isBlackAt({750, 250})); // no going-dark effect to wait for
    // A single click on the cover starts a reveal of that window and leaves the black up.
    desk.click({750, 250});
    advance(0.5);
    EXPECT_EQ(modes.revealDragged, vanished);
    EXPECT_TRUE(c().isBlackShown());

    // The click count rises from 1 to 3, and the third click ends the black and takes the cover
    // away with it.
    for (int n = 1; n <= 3; ++n)
        desk.click({750, 250}, n);
    advance(0.5);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (triple-click on black) after "));
    EXPECT_FALSE(desk.isBlackAt({750, 250}));
}

TEST_F(ClicksTest, CustomCoversAreReLaidOnlyWhenSomethingChanged) {
    set("focusMode", true);
    // A reference, not a copy: the cases below edit the very scene the fake hands over at the next
    // fill.
    CustomScene& custom = modes.custom;
    custom.windows = {WindowInfo{5, 77, "App", {0, 0, 300, 200}, 0}};
    custom.actions = {{5, CustomAction::vanish}};
    c().performBlackOutNow();
    ASSERT_TRUE(state().customRunning);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool alwaysRelay;
        int layouts;
    };
    // The cases build on each other. The black-out has already laid the covers once, so the first
    // row finds nothing new, and each later change is measured against the state the row before it
    // left.
    const std::vector<Case> cases{
        {"nothing moved", [] {}, false, 0},
        {"asked to re-lay", [] {}, true, 1},
        {"a window moved", [&] { custom.windows[0].bounds.x += 1; }, false, 1},
        {"a mark changed", [&] { custom.actions[5] = CustomAction::keep; }, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The change is made from inside the refresh, when the controller asks the modes to update
        // their marks, so it must be noticed in that same call.
        modes.onRefreshCustomActions = k.change;
        // Inside a transaction a layout is owed, and run once when the transaction ends.
        int layouts = 0;
        c().withWindowSceneUnmaintained([&] {
            c().refreshCustomCovers(k.alwaysRelay, false);
            // The flag has to be read before the transaction ends, because the owed layout is run
            // then.
            layouts = c().scene.geometryNeedsLayout ? 1 : 0;
        });
        EXPECT_EQ(layouts, k.layouts);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
