/*
 * Checks which small windows are sent for inspection over accessibility, and which of them are
 * then ignored as transparent system HUDs. checkHUDWindows picks the windows and returns the ids
 * it sent, while the inspection itself runs later on the run loop, so tests advance the clock
 * before reading the outcome. In between, an id sits in pendingHUDCheckIDs and has to leave it
 * whatever the outcome.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace hud_check_test {

class HUDCheckTest : public LightingFixture {
protected:
    const std::vector<std::int32_t>& inspected = accessibility.inspected;
    void SetUp() override {
        LightingFixture::SetUp();
        desk.input().setTrusted(true);
        HUDNode root{"AXWindow", "AXFloatingWindow", "", {300, 200}, {}};
        root.children.push_back(HUDNode{"AXGroup", "AXHostingView", "", {}, {}});
        // Assigned before the text node is added, so this tree holds nothing but the hosting view
        // and is judged a HUD. The tree for pid 11 gets the extra node and is judged ordinary.
        accessibility.tree = root;
        // An ordinary small window of its app.
        root.children.push_back(HUDNode{"AXStaticText", "", "", {}, {}});
        accessibility.treeByPid[11] = root;
    }
    std::set<std::uint32_t> check() {
        std::set<std::uint32_t> sent;
        inScene([&] { sent = c().checkHUDWindows(); });
        return sent;
    }
};

TEST_F(HUDCheckTest, SmallWindowsOfAppsWithAMainWindowAreInspectedOnce) {
    addWindow(10, "Recorder", {0, 0, 900, 700});
    const WindowInfo hud = addWindow(10, "Recorder", {100, 100, 300, 200});
    addWindow(11, "Notes", {0, 0, 400, 300});
    const WindowInfo palette = addWindow(11, "Notes", {500, 100, 300, 200});
    addWindow(12, "Lonely", {1000, 100, 300, 200});          // its app has no main window
    addWindow(10, "Recorder", {1000, 500, 361, 200});        // too wide
    addWindow(10, "Recorder", {1400, 500, 300, 200}, 3);     // not on layer 0
    // The palette is sent as well: size, layer and the app's main window decide here, and only the
    // inspected tree tells the two apart.
    EXPECT_EQ(check(), (std::set<std::uint32_t>{hud.id, palette.id}));
    EXPECT_TRUE(c().scene.pendingHUDCheckIDs.count(hud.id)) << "ignored while inspected";
    EXPECT_TRUE(check().empty()) << "inspected once per run";

    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(inspected.size(), 2u);
    EXPECT_TRUE(c().scene.pendingHUDCheckIDs.empty());
    EXPECT_TRUE(c().scene.ignoredHUDWindowIDs.count(hud.id));
    EXPECT_FALSE(c().scene.ignoredHUDWindowIDs.count(palette.id));
    EXPECT_TRUE(logged("transparent system HUD window ignored: Recorder #" + std::to_string(hud.id) +
                       " (100.0, 100.0, 300.0, 200.0)"));

    desk.accessibility().setEnabled(false);
    // A new window is needed, because those already inspected would not be sent again in any case.
    addWindow(10, "Recorder", {100, 400, 300, 200});
    EXPECT_TRUE(check().empty()) << "nothing is sent without trust";
}

// The check waits its turn on a queue of its own; accessibility switched off meanwhile reads nothing, and the
// window is judged as an ordinary one.
TEST_F(HUDCheckTest, AccessibilitySwitchedOffWhileTheCheckWaitsReadsNothing) {
    // Without this main window the small one would not be sent at all.
    addWindow(10, "Recorder", {0, 0, 900, 700});
    const WindowInfo hud = addWindow(10, "Recorder", {100, 100, 300, 200});
    EXPECT_EQ(check(), (std::set<std::uint32_t>{hud.id}));
    desk.accessibility().setEnabled(false);
    desk.runLoop().advanceBy(0.1);
    EXPECT_TRUE(inspected.empty());
    EXPECT_FALSE(c().scene.ignoredHUDWindowIDs.count(hud.id));
    EXPECT_TRUE(c().scene.pendingHUDCheckIDs.empty()) << "the check still comes to its end";
}

} // namespace
} // anonymous namespace
} // namespace nokto
