#include "OverlayFixture.h"

namespace nokto {
namespace {
namespace overlay_backings_test {

Lit part(std::uint32_t id, Rect screenRect, Rect windowScreenRect, int layer = 0, double h = 800) {
    return Lit{screenRect, WindowInfo{id, 50, "App", toWindowServer(windowScreenRect, h), layer}, true, 0, std::nullopt};
}

TEST(OverlayBackingCanvasTest, CanvasesPerOwnerAndScreenPiece) {
    const std::vector<Rect> screens{{0, 0, 1000, 800}, {1000, 0, 1000, 800}};

    // A window spanning two screens: one canvas per screen piece, each as large as the piece.
    const Rect wide{800, 100, 400, 300};
    auto spanning = backingCanvases({part(7, wide, wide)}, screens, 800);
    ASSERT_EQ(spanning.size(), 2u);
    EXPECT_EQ(spanning[0].frame, screens[0]);
    EXPECT_EQ(spanning[1].frame, screens[1]);
    EXPECT_EQ(spanning[0].ink, (std::vector<Rect>{{800, 100, 200, 300}}));

    // Two parts of one window share the canvas; its ink holds both.
    const Rect win{100, 100, 400, 300};
    auto shared = backingCanvases({part(7, {100, 100, 100, 300}, win), part(7, {300, 100, 200, 300}, win)}, screens, 800);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].ink.size(), 2u);

    // The same window seen with two frames: each part gets a small opaque panel of its own.
    auto conflicting = backingCanvases({part(7, {100, 100, 50, 50}, win), part(7, {300, 100, 50, 50}, {100, 100, 500, 300})},
                                       screens, 800);
    ASSERT_EQ(conflicting.size(), 2u);
    EXPECT_TRUE(conflicting[0].key.fragment);
    EXPECT_EQ(conflicting[0].frame, (Rect{100, 100, 50, 50}));

    // A menu-bar part: only what no window hole covers, at level 19.
    Lit menu{{0, 775, 1000, 25}, {}, true, 0, std::nullopt};
    Lit over = part(9, {0, 700, 200, 100}, {0, 700, 200, 100});
    over.backed = false;
    auto parts = backedParts({menu, over}, screens, 800);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].hole, (Rect{200, 775, 800, 25}));
    EXPECT_EQ(parts[0].window.layer, 19);
    EXPECT_EQ(parts[0].window.owner, "system edge");

    // Unusable bounds or holes, and parts off every screen, get nothing.
    EXPECT_TRUE(backedParts({part(7, {5000, 0, 10, 10}, {5000, 0, 10, 10}), part(8, {0, 0, 0, 0}, win)}, screens, 800).empty());
}

TEST(OverlayBackingCanvasTest, StackProvesABackingInPlace) {
    const WindowInfo owner{7, 50, "App", {}, 0};
    const WindowStackEntry ownerEntry{7, 50, 0, true};
    const WindowStackEntry backing{99, 4242, 0, true};
    struct Case {
        const char* name;
        std::optional<WindowStackSnapshot> stack;
        bool expected;
    };
    const std::vector<Case> cases{
        {"directly behind", WindowStackSnapshot{{ownerEntry, backing}}, true},
        {"no stack", std::nullopt, false},
        {"something between", WindowStackSnapshot{{ownerEntry, {5, 1, 0, true}, backing}}, false},
        {"owner last", WindowStackSnapshot{{backing, ownerEntry}}, false},
        {"owner listed twice", WindowStackSnapshot{{ownerEntry, backing, ownerEntry}}, false},
        {"other process", WindowStackSnapshot{{ownerEntry, {99, 1, 0, true}}}, false},
        {"off screen", WindowStackSnapshot{{ownerEntry, {99, 4242, 0, false}}}, false},
        {"other layer", WindowStackSnapshot{{ownerEntry, {99, 4242, 3, true}}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stackShowsBacking(c.stack, owner, 99, 4242), c.expected) << c.name;
    EXPECT_FALSE(stackShowsBacking(WindowStackSnapshot{{ownerEntry, backing}}, owner, 99, 0));
}

using OverlayBackingsTest = OverlayFixture;

TEST_F(OverlayBackingsTest, BackingsFollowTheLitSetAndGoWithTheBlack) {
    const auto a = addWindow({100, 100, 300, 200});
    const auto b = addWindow({500, 300, 300, 200}, red);
    overlay.show(screens(), {litWindow(a), litWindow(b)}, WakeEffect::instant, 0, 1.0);
    ASSERT_EQ(overlay.backings.size(), 2u);
    EXPECT_EQ(behind(a), desk.panels().windowNumber(overlay.backings[0]));
    EXPECT_EQ(behind(b), desk.panels().windowNumber(overlay.backings[1]));

    // A window raised above the black keeps its backing once the next update orders it again.
    desk.windows().raiseWindow(b);
    overlay.update(screens(), {litWindow(a), litWindow(b)}, stack());
    EXPECT_EQ(behind(b), desk.panels().windowNumber(overlay.backings[1]));

    // A window no longer lit loses its backing.
    overlay.update(screens(), {litWindow(a)}, stack());
    EXPECT_EQ(overlay.backings.size(), 1u);

    overlay.hide(WakeEffect::instant, nullptr, 0);
    EXPECT_TRUE(overlay.backings.empty());
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
}

TEST_F(OverlayBackingsTest, AWindowOnTwoScreensIsAlwaysOrdered) {
    desk.addScreen({1000, 0, 1000, 800}, "Side");
    const auto w = addWindow({800, 100, 400, 300});
    overlay.show(screens(), {litWindow(w)}, WakeEffect::instant, 0, 1.0);
    ASSERT_EQ(overlay.backings.size(), 2u);
    const int ordered = overlay.backingOrderStats.ordered;
    overlay.update(screens(), {litWindow(w)}, stack());
    EXPECT_EQ(overlay.backingOrderStats.ordered, ordered + 2);
    EXPECT_EQ(overlay.backingOrderStats.skipped, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
