/*
 * Moves a simulated pointer on and off a kept window and checks when the pill appears, lingers and
 * stays closed, then what its black-out choices change. pointAt() moves the pointer and runs one
 * placeKeptWindowPill() pass by hand, so a setting or pin changed beforehand takes effect in that
 * pass. Both choices suppress the window at once; the lasting one also rewrites the stored app
 * lists, for which it needs the app's bundle identifier.
 */
#include "KeepFixture.h"

#include "lighting/NeverKeepApp.h"

namespace nokto {

// The pill over the lit window under the pointer, and its actions.
class KeptWindowPillPlacementTest : public KeepFixture {
protected:
    WindowInfo kept;
    void SetUp() override {
        KeepFixture::SetUp();
        set("showKeptWindowPill", true);
        // Registers the bundle identifier that the lasting choice stores. Without such an entry it
        // has nothing to write, as the test with pid 50 shows.
        desk.addApp({10, "org.example.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
        kept = addWindow(10, "Player", {200, 100, 1200, 800});
        L().kept = kept;
        L().keptReason = "media playing";
    }
    KeptWindowPill& pill() { return *K().pill; }
    void pointAt(Point p) {
        desk.movePointer(p);
        c().placeKeptWindowPill(now());
    }
    // The window spans x from 200 to 1400, so 800 is inside and 1700 is to the right of it.
    Point inWindow() { return {800, 500}; }
    Point outside() { return {1700, 500}; }
};

TEST_F(KeptWindowPillPlacementTest, FollowsThePointerWithoutFlicker) {
    pointAt(outside());
    EXPECT_FALSE(pill().isVisible());
    pointAt(inWindow());
    ASSERT_TRUE(pill().isVisible());
    EXPECT_EQ(pill().currentWindowID(), kept.id);
    EXPECT_EQ(pill().alwaysButton()->title, "Always for Player");
    const PanelId panel = *pill().panel();
    const Rect frame = pill().currentLayout()->frame;
    // Its top 10 pt below the top of the lit window (screen coordinates).
    EXPECT_EQ(frame.maxY(), onScreen(kept.bounds).maxY() - 10);

    // Onto the pill and back: the same panel.
    pointAt({frame.midX(), frame.midY()});
    pointAt(inWindow());
    EXPECT_EQ(*pill().panel(), panel);

    // Off the window: kept for 0.35 s, then gone.
    loop().advanceBy(0.2);
    // Only 0.2 s have passed since the pointer was last on the window, less than 0.35. The next
    // 0.2 s make 0.4, which also shows that this pass outside did not renew the hover time.
    pointAt(outside());
    EXPECT_TRUE(pill().isVisible());
    loop().advanceBy(0.2);
    c().placeKeptWindowPill(now());
    EXPECT_FALSE(pill().isVisible());
}

TEST_F(KeptWindowPillPlacementTest, ClosedUntilThePointerLeavesTheWindow) {
    pointAt(inWindow());
    ASSERT_TRUE(pill().isVisible());
    pill().closeButton()->tap();
    EXPECT_FALSE(pill().isVisible());
    // Moving about inside the window must not bring a closed pill back.
    pointAt({inWindow().x + 5, inWindow().y});
    EXPECT_FALSE(pill().isVisible());
    // This pass sees the pointer outside and so ends the closing; the next entry shows the pill
    // again.
    pointAt(outside());
    pointAt(inWindow());
    EXPECT_TRUE(pill().isVisible());
}

TEST_F(KeptWindowPillPlacementTest, NotShownWhenOffOrForPinnedWindows) {
    set("showKeptWindowPill", false);
    pointAt(inWindow());
    EXPECT_FALSE(pill().isVisible());
    set("showKeptWindowPill", true);
    // The setting is on again by now, so the pin alone explains why no pill appears.
    K().pins->toggle(kept.id);
    pointAt(inWindow());
    EXPECT_FALSE(pill().isVisible());
}

TEST_F(KeptWindowPillPlacementTest, AlwaysRewritesBothAppListsSortedAndUnpinsTheApp) {
    set("alwaysLitApps", "org.zeta\norg.example.player\norg.alpha");
    set("neverKeepLitApps", "org.zz\norg.aa");
    const auto other = addWindow(10, "Player", {1500, 100, 300, 200});
    // The pin is on another window of the app, not on the one blacked out, so the empty pin list
    // below proves that unpinning goes by app.
    K().pins->toggle(other.id);
    // An always-lit app has no pill; the status menu's item does the same.
    c().blackOutKeptFromMenu(kept.id, BlackOutScope::always);
    // The player leaves the first list, and the remaining zeta and alpha come back in order. In
    // the second list it lands between aa and zz.
    EXPECT_EQ(desk.defaults().value("alwaysLitApps"), Value("org.alpha\norg.zeta"));
    EXPECT_EQ(desk.defaults().value("neverKeepLitApps"), Value("org.aa\norg.example.player\norg.zz"));
    EXPECT_TRUE(K().pins->ids().empty());
    // The stored lists are not all: the window and its process are also suppressed right away.
    EXPECT_TRUE(L().suppressedWindowIDs.count(kept.id));
    EXPECT_TRUE(L().suppressedMediaPIDs.count(10));
    EXPECT_TRUE(logged("window pill: always black out Player (org.example.player)"));
    bool refused = false;
    inScene([&] { refused = c().isKeepRefused(kept); });
    EXPECT_TRUE(refused);
}

TEST_F(KeptWindowPillPlacementTest, ThisTimeLeavesTheListsAlone) {
    pointAt(inWindow());
    ASSERT_TRUE(pill().isVisible());
    pill().thisTimeButton()->tap();
    EXPECT_FALSE(pill().isVisible());
    // The setting must stay missing, not become an empty string.
    EXPECT_TRUE(desk.defaults().value("neverKeepLitApps").isMissing());
    EXPECT_TRUE(L().suppressedWindowIDs.count(kept.id));
    EXPECT_TRUE(logged("window pill: black out Player #" + std::to_string(kept.id) + " this time"));
    std::vector<WindowInfo> selectable;
    inScene([&] { selectable = c().sceneSelectableWindows(); });
    // Suppressing the one window leaves none of its process selectable in the scene.
    EXPECT_TRUE(std::none_of(selectable.begin(), selectable.end(), [&](const WindowInfo& w) { return w.pid == 10; }));
}

TEST_F(KeptWindowPillPlacementTest, AlwaysWithoutABundleIdentifierOnlyBlacksOutThisTime) {
    const auto nameless = addWindow(50, "Tool", {0, 0, 800, 600});
    // Called directly because this window is not the kept one and has no pill to tap.
    c().pillBlackOut(nameless, BlackOutScope::always);
    EXPECT_TRUE(desk.defaults().value("neverKeepLitApps").isMissing());
    EXPECT_TRUE(logged("window pill: skipped neverKeepLitApps for Tool #" + std::to_string(nameless.id) +
                       " (missing bundle identifier)"));
}

TEST(NeverKeepAppTest, EmptyIdentifiersChangeNothing) {
    SimDesktop desk;
    // Blanks and line breaks are trimmed first; if nothing is left, nothing is written. That way a
    // blank identifier cannot create an empty entry in the newline-separated list.
    neverKeepApp(desk.defaults(), " \n");
    EXPECT_TRUE(desk.defaults().value("neverKeepLitApps").isMissing());
    neverKeepApp(desk.defaults(), " org.b \n");
    EXPECT_EQ(desk.defaults().value("neverKeepLitApps"), Value("org.b"));
}

} // namespace nokto
