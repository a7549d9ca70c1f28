/*
 * Tests how windows that appear during a black-out get lit, and how spots already lit are
 * extended, moved or dropped. SetUp runs one pass with a single Editor window open, so windows
 * added later can count as new in the next pass. Most tests then change the simulated desktop,
 * call pass() and read the lighting requests that the fake modes object collects. Two tests make
 * no further pass and call admitNewWindow or isKeepRefused directly.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace new_windows_test {

// Follow with live exits, after the first pass of a black-out; new windows are lit through the mode.
class NewWindowsTest : public LightingFixture {
protected:
    // An alias of the fixture's list, not a copy: clearing lit clears what the fake has recorded,
    // and requests pile up across passes until a test does so.
    std::vector<ModeLightingRequest>& lit = modes.restored;
    bool typed = true; // a real key 2 s ago, else no input for 100 s

    void SetUp() override {
        LightingFixture::SetUp();
        setFocusExitsLive(true);
        desk.defaults().set("spotlight", Value(true));
        modes.utilityOwners = {"Preview"};
        addWindow(5, "Editor", {0, 0, 900, 700});
        // Has to follow the adding of the Editor window, so that Editor belongs to the starting
        // state and isn't taken for a new window later.
        pass();
        EXPECT_TRUE(lit.empty()) << "the first pass lights nothing";
    }
    void pass() {
        // One clock reading serves both the key time and the pass, so typed means exactly 2 s
        // before the pass. Without typing both sources say idle: no recent real key, and the last
        // input 100 s back.
        const WallTime now = desk.runLoop().now();
        c().blackout.lastRealKey = typed ? now - 2 : distantPast;
        lastInputAgo(typed ? 2 : 100);
        inScene([&] { c().sceneLightingPass(now); });
    }
};

TEST_F(NewWindowsTest, WindowsTheUserOpensAreLit) {
    struct Case {
        const char* name;
        std::string owner;
        WindowRect bounds;
        int layer;
        std::function<void(const WindowInfo&)> setup;
        bool isNew;
    };
    const auto nothing = [](const WindowInfo&) {};
    // The first three rows show the size limit: 300 x 200 is lit and 270 x 200 isn't, unless the
    // owner is SecurityAgent. The oversized window is 1941 pt wide, 21 more than 1920.
    const Case cases[] = {
        {"300 x 200 after typing", "Mail", {1000, 100, 300, 200}, 0, nothing, true},
        {"270 x 200", "Mail", {1000, 100, 270, 200}, 0, nothing, false},
        {"270 x 200 password prompt", "SecurityAgent", {1000, 100, 270, 200}, 0, nothing, true},
        {"launcher panel", "Raycast", {1000, 100, 600, 200}, 3, nothing, false},
        {"larger than the screen by 21 pt", "Mail", {0, 0, 1941, 800}, 0, nothing, false},
        {"opened by us a second ago", "Mail", {1000, 100, 300, 200}, 0,
         [&](const WindowInfo& w) { L().newsActivatingPIDs[w.pid] = desk.runLoop().now() + 1; }, false},
        {"no typing and not the front app", "Mail", {1000, 100, 300, 200}, 0,
         [&](const WindowInfo&) { typed = false; }, false},
    };
    for (const Case& c : cases) {
        typed = true;
        lit.clear();
        const WindowInfo w = addWindow(30, c.owner, c.bounds, c.layer);
        // Runs once the window exists, because a setup may need its pid, and before the pass that
        // judges it. One setup turns typed off, which is why the loop sets it again at the top.
        c.setup(w);
        pass();
        EXPECT_EQ(!lit.empty() && lit.front().window.id == w.id, c.isNew) << c.name;
        desk.windows().closeWindow(w.id);
        // A pass without the window lets the state take in the closing before the next case reuses
        // process 30.
        pass();
    }
}

TEST_F(NewWindowsTest, AgentModeLeavesAgentWindowsDark) {
    desk.defaults().set("agentMode", Value(true));
    activity.agents = {40};
    const WindowInfo agent = addWindow(40, "Agent", {1000, 100, 300, 200});
    pass();
    EXPECT_TRUE(lit.empty());
    // Process 41 isn't an agent, so agent mode isn't what keeps its window dark; the missing
    // typing is.
    typed = false;
    const WindowInfo mail = addWindow(41, "Mail", {1000, 400, 300, 200});
    pass();
    EXPECT_TRUE(lit.empty()) << "without typing nothing opens lit";
    (void)agent;
    (void)mail;
}

TEST_F(NewWindowsTest, NewWindowsHoldTheSpotsLitBefore) {
    const WindowInfo before = addWindow(20, "Notes", {1200, 600, 400, 300});
    // Notes has its spot before the first pass that sees it, so that pass must not request light
    // for it. lit isn't cleared afterwards, so the size of 1 below covers both passes.
    c().scene.spot[before.id] = SpotEntry{before, desk.runLoop().now()};
    pass();
    const WallTime now = desk.runLoop().now();
    const WindowInfo preview = addWindow(31, "Preview", {1000, 100, 300, 200});
    pass();
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].who, "new window");
    EXPECT_EQ(lit[0].holdSeconds, 4);
    // The new window is held for 4 s, but the spot lit earlier is carried to 10 s after the pass.
    // The exact match relies on the simulated clock standing still during a pass.
    EXPECT_EQ(L().spotGraceUntil.at(before.id), now + 10);
    EXPECT_EQ(c().scene.spot.at(before.id).at, now + 10);
    (void)preview;
}

TEST_F(NewWindowsTest, AnAppComingForwardLightsItsWindow) {
    const WindowInfo preview = addWindow(60, "Preview", {1000, 100, 300, 200});
    const WindowInfo offscreen = addWindow(61, "Mail", {3000, 100, 400, 300});
    struct Case {
        const char* name;
        std::int32_t pid;
        NewAppFacts facts;
        bool handled;
        double hold;
        const char* who;
    };
    desk.defaults().set("followTrigger", Value("hover"));
    const Case cases[] = {
        {"first window of a utility app", preview.pid, {false, false, false}, true, 15, "newly opened app"},
        {"seen before, nothing typed: handled, nothing lit", preview.pid, {true, false, false}, true, 0, ""},
        {"after a launcher press: brought to the front", preview.pid, {true, true, false}, true, 15, "activated app"},
        {"window off the covered screens", offscreen.pid, {false, false, false}, false, 0, ""},
    };
    for (const Case& c : cases) {
        lit.clear();
        bool handled = false;
        // Being handled and being lit are separate answers: an app seen before with nothing typed
        // is handled though no request is made, while an off-screen window leaves handled false.
        // The call goes through controller because c names the Case here.
        inScene([&] { controller->admitNewWindow(c.pid, handled, c.facts); });
        EXPECT_EQ(handled, c.handled) << c.name;
        // A hold of 0 in the table means that no request was made.
        EXPECT_EQ(lit.empty() ? 0.0 : lit.front().holdSeconds, c.hold) << c.name;
        if (!lit.empty()) {
            EXPECT_EQ(lit.front().who, c.who) << c.name;
        }
    }
}

TEST_F(NewWindowsTest, SpotsLeftOutsideFollowEndWithTheirWindow) {
    desk.defaults().set("spotlight", Value(false));
    const WindowInfo w = addWindow(70, "Notes", {1000, 100, 400, 300});
    // The entry's time lies 100 s ahead, so the spot can't end by running out during the test;
    // closing the window has to end it.
    c().scene.spot[w.id] = SpotEntry{w, desk.runLoop().now() + 100};
    pass();
    EXPECT_TRUE(c().scene.spot.count(w.id));
    desk.windows().moveWindow(w.id, {1100, 100, 400, 300});
    pass();
    EXPECT_EQ(c().scene.spot.at(w.id).w.bounds, (WindowRect{1100, 100, 400, 300})) << "follows its window";
    desk.windows().closeWindow(w.id);
    // Read after the window closes, so that updates made before the pass don't count.
    const int before = overlayUpdates;
    pass();
    EXPECT_FALSE(c().scene.spot.count(w.id));
    EXPECT_GT(overlayUpdates, before) << "the scene is laid out again";
}

TEST_F(NewWindowsTest, RefusedKeeps) {
    desk.addApp({50, "org.calls", "Calls", "", 0, ActivationPolicy::regular});
    desk.addApp({51, "org.tube", "Tube", "", 0, ActivationPolicy::regular});
    activity.inCall = {50};
    const WindowInfo call{1, 50, "Calls", {0, 0, 400, 300}, 0};
    const WindowInfo tube{2, 51, "Tube", {0, 0, 400, 300}, 0};
    EXPECT_TRUE(c().isKeepRefused(call));
    c().keep.pins->toggle(call.id);
    EXPECT_FALSE(c().isKeepRefused(call)) << "a pinned call window";
    EXPECT_FALSE(c().isKeepRefused(tube));
    desk.defaults().set("neverKeepLitApps", Value("org.tube"));
    // A second toggle takes the pin off the call window, while the next line puts one on the tube
    // window, so the check that follows is made with a pin in place.
    c().keep.pins->toggle(call.id);
    c().keep.pins->toggle(tube.id);
    EXPECT_TRUE(c().isKeepRefused(tube)) << "never kept even when pinned";
    L().suppressedMediaPIDs = {50};
    EXPECT_TRUE(c().isKeepRefused(call));
}

} // namespace
} // anonymous namespace
} // namespace nokto
