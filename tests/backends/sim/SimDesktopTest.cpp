/*
 * Drives a simulated desktop with two screens and two app windows, and checks what is drawn and
 * where clicks, pointer motion and keys go. The fixture builds the desktop, and its helper adds a
 * black panel with a hole over the editor, whose mouse events are gathered in a list the tests
 * read. Window bounds count y downwards from the top, while panel frames and points count it
 * upwards from the bottom. Workspace events are read after the run loop has been run until idle.
 */
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace sim_desktop_test {

constexpr Color red{1, 0, 0, 1};
constexpr Color blue{0, 0, 1, 1};

// Two screens side by side; an editor (pid 501) and a browser (pid 502) window on the first one.
class SimDesktopTest : public ::testing::Test {
protected:
    // The first screen is 100 high, so a window at y 10 with height 60 has its lower edge at 100 -
    // 10 - 60 = 30 in screen coordinates. The loop is run at the end so that work queued by the
    // setup does not reach into the test.
    SimDesktopTest() {
        desk.addScreen({0, 0, 200, 100}, "Left", "uuid-left");
        desk.addScreen({200, 0, 100, 100}, "Right");
        desk.addApp({501, "org.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
        desk.addApp({502, "org.browser", "Browser", "/usr/bin/browser", 0, ActivationPolicy::regular});
        editor = desk.addWindow({501, "Editor", "Doc", {10, 10, 60, 60}, 0, 1, red});    // screen (10, 30)
        browser = desk.addWindow({502, "Browser", "Web", {120, 10, 60, 60}, 0, 1, blue}); // screen (120, 30)
        desk.runLoop().runUntilIdle();
    }

    PanelId blackWithHoleOverEditor() {
        PanelConfig config;
        config.frame = {0, 0, 200, 100};
        config.level = 100;
        const PanelId id = desk.panels().create(config);
        // The strips below, above, left and right leave out x 10 to 70 and y 30 to 90, exactly the
        // editor's place on the screen. Moving the editor in the fixture means changing these
        // numbers too.
        desk.panels().setShape(id, PanelShape{{{0, 0, 200, 30}, {0, 90, 200, 10}, {0, 30, 10, 60}, {70, 30, 130, 60}}, {}});
        desk.panels().orderFront(id);
        desk.panels().setMouseHandler(id, [this](const MouseEvent& e) { mouse.push_back(e); });
        return id;
    }

    SimDesktop desk;
    std::uint32_t editor = 0;
    std::uint32_t browser = 0;
    std::vector<MouseEvent> mouse;
};

TEST_F(SimDesktopTest, ABlackPanelWithAHoleLeavesOnlyThatWindowVisible) {
    blackWithHoleOverEditor();
    const Image image = desk.render();
    // The image spans both screens, 200 + 100 wide. Its rows count from the top, so pixel (40, 40)
    // lies at about point (40, 60), inside the hole.
    ASSERT_EQ(image.width, 300);
    ASSERT_EQ(image.height, 100);
    EXPECT_EQ(image.pixel(40, 40), packArgb(255, 255, 0, 0)); // the editor through its hole
    EXPECT_EQ(image.pixel(150, 40), packArgb(255, 0, 0, 0));  // the browser is covered
    EXPECT_EQ(image.pixel(250, 50), packArgb(255, 128, 128, 128)); // the second screen is not covered
    EXPECT_TRUE(desk.isBlackAt({150, 60}));
    EXPECT_EQ(desk.colorAt({500, 50}), Color::clear()); // off every screen
}

TEST_F(SimDesktopTest, ClicksGoToThePanelUnlessTheyFallInAHoleOrItIgnoresTheMouse) {
    const PanelId black = blackWithHoleOverEditor();
    struct Case {
        const char* name;
        Point point;
        bool ignoresMouse;
        SimHit::Kind kind;
        std::uint32_t window; // expected lastClickedWindow
    };
    const std::vector<Case> cases = {
        {"on the black", {150, 60}, false, SimHit::Kind::panel, 0},
        {"in the hole", {40, 60}, false, SimHit::Kind::window, editor},
        {"black ignoring the mouse", {150, 60}, true, SimHit::Kind::window, browser},
        {"second screen, bare desktop", {250, 50}, false, SimHit::Kind::desktop, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouse.clear();
        // Set anew for each case, so the case that ignores the mouse does not carry over into the
        // next one.
        desk.panels().setIgnoresMouse(black, c.ignoresMouse);
        desk.click(c.point);
        EXPECT_EQ(desk.lastClickTarget().kind, c.kind);
        // Window 0 means that no window took the click. The last case also shows that the browser
        // from the case before is forgotten.
        EXPECT_EQ(desk.lastClickedWindow(), c.window);
        // A click on the panel gives it a press and a release; a click that lands elsewhere gives
        // it nothing.
        EXPECT_EQ(mouse.size(), c.kind == SimHit::Kind::panel ? 2u : 0u);
    }
}

TEST_F(SimDesktopTest, APressAndItsReleaseCarryTheClickCountToThePanel) {
    blackWithHoleOverEditor();
    std::vector<int> local;
    desk.input().addLocalMonitor(maskOf(InputEventType::leftMouseDown),
                                 [&](const InputEvent& e) { local.push_back(e.clickCount); });
    desk.click({150, 60}, 1);
    desk.click({150, 60}, 2);
    desk.mouseDown({150, 60}, 3);
    desk.mouseUp({40, 60}); // released over the hole: still the panel's release
    // Two clicks plus a separate press and release make six events: index 2 is the second press
    // and index 5 the last release. That release was given no count of its own and carries the 3
    // of its press.
    ASSERT_EQ(mouse.size(), 6u);
    EXPECT_EQ(mouse[2].kind, MouseEventKind::down);
    EXPECT_EQ(mouse[2].clickCount, 2);
    EXPECT_EQ(mouse[5].kind, MouseEventKind::up);
    EXPECT_EQ(mouse[5].clickCount, 3);
    EXPECT_EQ(mouse[5].location, (Point{40, 60}));
    EXPECT_EQ(local, (std::vector<int>{1, 2, 3}));
    // Virtual time has not moved since the release, so its age is exactly zero.
    EXPECT_EQ(desk.input().secondsSinceLastEvent(InputEventType::leftMouseUp), 0.0);
}

TEST_F(SimDesktopTest, PointerMotionHoversAndDragsFollowThePress) {
    blackWithHoleOverEditor();
    std::vector<InputEventType> global;
    std::vector<InputEventType> local;
    const EventMask motion = maskOf(InputEventType::mouseMoved) | maskOf(InputEventType::leftMouseDragged);
    desk.input().addGlobalMonitor(motion, [&](const InputEvent& e) { global.push_back(e.type); });
    desk.input().addLocalMonitor(motion, [&](const InputEvent& e) { local.push_back(e.type); });

    desk.movePointer({40, 60});  // over the hole: the editor
    desk.movePointer({150, 60}); // onto the black
    desk.movePointer({160, 60});
    desk.movePointer({40, 60});  // back into the hole
    desk.mouseDown({150, 60});
    desk.movePointer({40, 60});  // a drag stays with the panel that took the press
    desk.mouseUp({40, 60});

    std::vector<MouseEventKind> kinds;
    for (const MouseEvent& e : mouse)
        kinds.push_back(e.kind);
    using K = MouseEventKind;
    // Coming onto the panel gives entered and then moved, while leaving gives only exited. The
    // later press at (150, 60) brings no second entered, because no pointer motion led there.
    EXPECT_EQ(kinds, (std::vector<K>{K::entered, K::moved, K::moved, K::exited, K::down, K::dragged, K::up}));
    using T = InputEventType;
    // The two moves that end over the editor go to the global monitor; the two over the panel and
    // the drag it holds go to the local one.
    EXPECT_EQ(global, (std::vector<T>{T::mouseMoved, T::mouseMoved}));
    EXPECT_EQ(local, (std::vector<T>{T::mouseMoved, T::mouseMoved, T::leftMouseDragged}));
    EXPECT_EQ(desk.input().pointerLocation(), (Point{40, 60}));
}

TEST_F(SimDesktopTest, ClickingAnotherAppsWindowRaisesItAndActivatesItsApp) {
    // The browser now covers x 40 to 100 and the editor x 10 to 70, so a click at (50, 60) lies
    // within both.
    desk.windows().moveWindow(browser, {40, 10, 60, 60}); // now overlaps the editor, in front of it
    std::vector<WorkspaceEvent> events;
    desk.workspace().onEvent([&](WorkspaceEvent e, const std::optional<RunningApp>&) { events.push_back(e); });
    desk.click({50, 60});
    EXPECT_EQ(desk.lastClickedWindow(), browser);
    desk.windows().setWindowPassesClicks(browser, true); // a see-through window lets the click reach the editor
    // Whatever the first click queued is delivered before the list is cleared; otherwise it could
    // be counted as a result of the second click.
    desk.runLoop().runUntilIdle();
    events.clear();
    desk.click({50, 60});
    EXPECT_EQ(desk.lastClickedWindow(), editor);
    EXPECT_EQ(desk.windows().stackingOrder().front(), editor);
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(events, (std::vector<WorkspaceEvent>{WorkspaceEvent::appActivated}));
    EXPECT_EQ(desk.workspace().frontmostApp()->pid, 501);
}

TEST_F(SimDesktopTest, KeysGoToOurAppWhileOneOfOurPanelsIsKey) {
    std::vector<std::string> seen;
    desk.input().addGlobalMonitor(keyEvents, [&](const InputEvent&) { seen.push_back("global"); });
    desk.input().addLocalMonitor(keyEvents, [&](const InputEvent&) { seen.push_back("local"); });
    PanelConfig config;
    config.frame = {0, 0, 50, 50};
    const PanelId plain = desk.panels().create(config);
    // Both panels come from the same config and differ only in this flag.
    config.canBecomeKey = true;
    const PanelId picker = desk.panels().create(config);
    desk.panels().orderFront(plain);
    desk.panels().orderFront(picker);

    struct Step {
        const char* name;
        std::function<void()> act;
        const char* expected;
    };
    // The steps build on each other and must stay in this order: the picker is made key again so
    // that ordering it out has a key panel to take away. Each press must reach exactly one of the
    // two monitors.
    const std::vector<Step> steps = {
        {"a panel that cannot become key", [&] { desk.panels().makeKey(plain); }, "global"},
        {"a panel that can", [&] { desk.panels().makeKey(picker); }, "local"},
        {"another app is activated", [&] { desk.activateApp(502); }, "global"},
        {"made key again", [&] { desk.panels().makeKey(picker); }, "local"},
        {"ordered out", [&] { desk.panels().orderOut(picker); }, "global"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        seen.clear();
        step.act();
        desk.pressKey(KeyCode::escape);
        EXPECT_EQ(seen, (std::vector<std::string>{step.expected}));
    }
}

TEST_F(SimDesktopTest, QuittingAnAppClosesItsWindows) {
    desk.activateApp(502);
    desk.quitApp(502);
    EXPECT_EQ(desk.windows().stackingOrder(), (std::vector<std::uint32_t>{editor}));
    // No other app moves up when the active one quits: the editor still runs, yet nothing is
    // frontmost.
    EXPECT_FALSE(desk.workspace().frontmostApp());
    EXPECT_FALSE(desk.workspace().app(502));
}

TEST_F(SimDesktopTest, PlatformHandsOutTheDesktopsServices) {
    Platform platform = desk.platform();
    // Comparing addresses shows that the platform refers to the desktop's own services and not to
    // copies. The casts come first because a base part may lie at another address than the whole
    // object.
    EXPECT_EQ(&platform.clock, static_cast<Clock*>(&desk.runLoop()));
    EXPECT_EQ(&platform.panels, static_cast<Panels*>(&desk.panels()));
    EXPECT_EQ(&platform.windowList, static_cast<WindowList*>(&desk.windows()));
    EXPECT_EQ(platform.screens.screens().size(), 2u);
    EXPECT_EQ(platform.screens.screens()[0].uuid, "uuid-left");
    EXPECT_EQ(platform.workspace.ownPid(), 4242);
}

} // namespace
} // anonymous namespace
} // namespace nokto
