/*
 * Checks what lies under a point of the lit scene, which rectangles a transition has to respect,
 * and when a change of covering windows causes a new layout. Windows added later stand in front of
 * earlier ones, so the order of the addWindow calls decides what cuts what.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace lit_hit_tests_test {

// A kept player whose lit video is (200, 200, 600, 400) on the screen.
class LitHitTestsTest : public LightingFixture {
protected:
    WindowInfo player;
    void SetUp() override {
        // L() goes through the controller that the base SetUp creates, so the base has to run
        // first.
        LightingFixture::SetUp();
        player = addWindow(10, "Player", asWindowBounds({100, 100, 800, 600}));
        L().kept = player;
        video.litVideos = {{player, {200, 200, 600, 400}}};
    }
    std::optional<WindowInfo> at(Point p) {
        std::optional<WindowInfo> out;
        inScene([&] { out = c().litWindowAt(p); });
        return out;
    }
};

TEST_F(LitHitTestsTest, LitVideoUnderThePoint) {
    addWindow(20, "Chat", asWindowBounds({650, 250, 100, 100}));   // small window of another app over the video
    addWindow(10, "Player", asWindowBounds({300, 500, 200, 50})); // the player's own low bar: cuts nothing
    struct Case {
        const char* name;
        Point p;
        bool hit;
    };
    // The points at (350, 520) and (700, 300) lie inside the video's rectangle and still miss,
    // because a window is in front of them.
    const Case cases[] = {
        {"inside the lit video", {300, 300}, true},
        {"over the player's own low bar", {350, 520}, false},
        {"over another app's window in front", {700, 300}, false},
        {"in the window but outside the video", {150, 150}, false},
        {"off every screen", {2500, 300}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.p).has_value(), c.hit) << c.name;
    desk.defaults().set("videoControlsStayDark", Value(false));
    EXPECT_FALSE(at({300, 300})) << "the setting off answers none";
}

TEST_F(LitHitTestsTest, TransitionCoversLeaveOutTheNamedPart) {
    const WindowInfo spot = addWindow(30, "Notes", asWindowBounds({1000, 100, 400, 400}));
    const WindowInfo front = addWindow(40, "Mail", asWindowBounds({1300, 300, 400, 400}));
    // Mail covers the spot from (1300, 300) to (1400, 500). What is left is an L shape that takes
    // two rectangles, and the kept window's hole makes three.
    c().scene.spot[spot.id] = SpotEntry{spot, 0};
    std::vector<Rect> all;
    std::vector<Rect> others;
    std::vector<Rect> dark;
    inScene([&] {
        all = c().transitionCovers(std::nullopt, 0);
        // Naming the spot drops both its rectangles and adds Mail's full frame, not just the
        // overlap.
        others = c().transitionCovers(LitBy::spot, spot.id);
        dark = c().transitionCovers(LitBy::spot, front.id);
    });
    EXPECT_EQ(all.size(), 3u) << "the kept window and the spot cut in two by the mail window";
    EXPECT_EQ(others, (std::vector<Rect>{{100, 100, 800, 600}, {1300, 300, 400, 400}}))
        << "the other holes, then the frames in front of the spot";
    EXPECT_EQ(dark, all) << "an unlit window in front of nothing adds no frame";
}

TEST_F(LitHitTestsTest, RelayoutOnlyWhenTheCutsChange) {
    c().applyLitScene();
    const int before = overlayUpdates;
    c().relayOnCoversChange();
    EXPECT_EQ(overlayUpdates, before);
    const WindowInfo front = addWindow(20, "Chat", asWindowBounds({650, 250, 100, 100}));
    c().relayOnCoversChange();
    EXPECT_EQ(overlayUpdates, before + 1);
    // The same window still cuts, only 50 pt further left, so comparing window numbers alone would
    // miss this change.
    desk.windows().moveWindow(front.id, asWindowBounds({600, 250, 100, 100}));
    c().relayOnCoversChange();
    EXPECT_EQ(overlayUpdates, before + 2) << "another rectangle cuts";
    c().relayOnCoversChange();
    EXPECT_EQ(overlayUpdates, before + 2);
}

} // namespace
} // anonymous namespace
} // namespace nokto
