#include "lighting/LightingFixture.h"

namespace nokto {
namespace {
namespace gone_windows_test {

// Windows and processes come and go for hours while the black is up: every table keyed by a window or a
// process keeps only what runs now, and a window number handed out again is a new window.
class GoneWindowsTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        accessibility.tree = HUDNode{"AXWindow", "AXStandardWindow", "", {300, 200}, {}}; // not a heads-up window
        c().observeWorkspace(); // as the launch does: a process that ends is told of
    }

    // One app's life: a main window, a small window over it (checked as a possible heads-up window), the
    // main window raised as a spot past the small one, and memories of both in the other tables.
    void liveAndQuit(pid_t pid) {
        desk.addApp({pid, "org.example.app" + std::to_string(pid), "App", "/usr/bin/app", 0, ActivationPolicy::regular});
        const WindowInfo main = addWindow(pid, "App", {100, 100, 800, 600});
        const WindowInfo small = addWindow(pid, "App", {200, 200, 300, 200});
        inScene([&] {
            c().checkHUDWindows();
            c().raiseSpot(main, {small, main});
            c().lighting.utilityGraceGranted.insert(small.id);
            c().lighting.browserNavTitles[main.id] = "page";
            c().follow.windowDragStartBounds[main.id] = main.bounds;
            c().videoState.bars.stillMissed[main.id] = 1;
            c().lighting.suppressedMediaPIDs.insert(pid);
        });
        desk.runLoop().advanceBy(30);
        desk.quitApp(pid);
        desk.runLoop().advanceBy(30);
        inScene([] {});
    }
};

TEST_F(GoneWindowsTest, TablesStayBoundedWhileWindowsAndProcessesComeAndGo) {
    const WindowInfo staying = addWindow(5, "Editor", {1000, 100, 800, 600});
    for (pid_t pid = 100; pid < 400; ++pid)
        liveAndQuit(pid);
    ASSERT_GE(accessibility.raises.size(), 300u) << "every round raised its spot";
    ASSERT_GE(accessibility.inspected.size(), 300u) << "every round checked its small window";

    const LightingState& lit = L();
    EXPECT_TRUE(lit.checkedHUDWindowIDs.empty());
    EXPECT_TRUE(lit.lastSpotRaiseAt.empty());
    EXPECT_TRUE(lit.newsActivatingPIDs.empty());
    EXPECT_TRUE(lit.utilityGraceGranted.empty());
    EXPECT_TRUE(lit.browserNavTitles.empty());
    EXPECT_TRUE(lit.suppressedMediaPIDs.empty());
    EXPECT_TRUE(c().follow.windowDragStartBounds.empty());
    EXPECT_TRUE(c().videoState.bars.stillMissed.empty());
    EXPECT_EQ(c().scene.listedWindows.numbers(), std::unordered_set<std::uint32_t>{staying.id});
}

// Spot raises and activation marks only matter for a moment; without any window or process going away
// they do not pile up either.
TEST_F(GoneWindowsTest, RaisesAndActivationMarksOutliveOnlyTheirMoment) {
    std::vector<WindowInfo> stack;
    for (int i = 0; i < 50; ++i)
        stack.push_back(addWindow(200 + i, "App", {100.0 + i, 100, 400, 300}));
    for (int round = 0; round < 200; ++round) {
        const std::size_t behind = 1 + round % (stack.size() - 1);
        inScene([&] {
            c().lighting.lastHoveredSpotID.reset();
            c().raiseSpot(stack[behind], {stack.begin(), stack.begin() + std::ptrdiff_t(behind) + 1});
        });
        desk.runLoop().advanceBy(3);
    }
    EXPECT_LE(L().lastSpotRaiseAt.size(), 1u);
    EXPECT_LE(L().newsActivatingPIDs.size(), 1u);
}

// A window destroyed and its number handed out again, to another process or the same one, is a new
// window: checked again, and the verdict on the old one does not stick to it.
TEST_F(GoneWindowsTest, AReusedWindowNumberIsCheckedAgain) {
    HUDNode hudTree{"AXWindow", "AXFloatingWindow", "", {300, 200}, {}};
    hudTree.children.push_back(HUDNode{"AXGroup", "AXHostingView", "", {}, {}});
    accessibility.treeByPid[10] = hudTree; // the recorder's small windows are heads-up windows
    addWindow(10, "Recorder", {0, 0, 900, 700});
    const auto check = [&] {
        std::set<std::uint32_t> sent;
        inScene([&] { sent = c().checkHUDWindows(); });
        desk.runLoop().advanceBy(0.1);
        return sent;
    };

    struct Case {
        const char* name;
        pid_t pid;
        bool listedBetween; // a read of the list saw the number gone before it came back
        bool isHUD;         // what the new window turns out to be
    };
    for (const Case& k : {Case{"same process, seen gone", 10, true, true},
                          Case{"another process, seen gone", 11, true, false},
                          Case{"another process, never seen gone", 12, false, false}}) {
        SCOPED_TRACE(k.name);
        const WindowInfo hud = addWindow(10, "Recorder", {100, 100, 300, 200});
        ASSERT_EQ(check(), std::set<std::uint32_t>{hud.id});
        ASSERT_TRUE(c().scene.ignoredHUDWindowIDs.count(hud.id));

        desk.windows().closeWindow(hud.id);
        if (k.listedBetween)
            inScene([] {});
        addWindow(k.pid, "Other", {0, 0, 900, 700});
        SimWindowSpec spec;
        spec.pid = k.pid;
        spec.owner = "Other";
        spec.bounds = {100, 100, 300, 200};
        desk.windows().addWindowNumbered(hud.id, spec);
        EXPECT_EQ(check(), std::set<std::uint32_t>{hud.id}) << "checked again";
        EXPECT_EQ(c().scene.ignoredHUDWindowIDs.count(hud.id), k.isHUD ? 1u : 0u) << "judged anew";
        desk.windows().closeWindow(hud.id);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
