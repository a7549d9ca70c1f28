#include "FocusFixture.h"

#include "modes/PointerPanels.h"

namespace nokto {
namespace {
namespace follow_in_program_test {

using test::logLinesStartingWith;

// Follow the mouse in the composed program, click trigger: a click on the black lights the window under it,
// raises it and lets the others go dark; spots end 1.5 s after they were last used.
class FollowInProgramTest : public FocusFixture {
protected:
    void configure() override { set("spotlight", Value(true)); }
    void blackOut() {
        controller->performBlackOutNow();
        advance(3); // past the grace after showing, in which input is not followed
        ASSERT_TRUE(controller->isBlackShown());
    }
    void clickAt(Point p) {
        pointAt(p);
        desk.click(p);
        advance(0.1);
    }
};

TEST_F(FollowInProgramTest, AClickLightsAndRaisesItsWindowAndTheNextClickHandsTheLightOver) {
    blackOut();
    EXPECT_TRUE(desk.isBlackAt({200, 300}));
    EXPECT_TRUE(desk.isBlackAt({700, 300}));

    clickAt({200, 300});
    EXPECT_TRUE(spot(editor));
    EXPECT_EQ(desk.colorAt({200, 300}), blue);
    EXPECT_EQ(desk.colorAt({470, 300}), blue) << "raised over the chat where they overlap";
    EXPECT_TRUE(desk.isBlackAt({700, 300}));
    EXPECT_EQ(logLinesStartingWith("Follow: clicked window: lighting Editor"), 1);

    clickAt({700, 300});
    EXPECT_TRUE(spot(chat));
    EXPECT_EQ(desk.colorAt({700, 300}), red);
    EXPECT_EQ(desk.colorAt({470, 300}), red) << "the chat now in front";
    advance(0.5);
    EXPECT_FALSE(spot(editor)) << "the earlier spot went dark";
    EXPECT_TRUE(desk.isBlackAt({200, 300}));
    EXPECT_EQ(logLinesStartingWith("spotlight: Editor goes dark"), 1);

    const long lightings = logLinesStartingWith("Follow: clicked window: lighting");
    clickAt({700, 300}); // the only spot already: nothing changes
    EXPECT_EQ(logLinesStartingWith("Follow: clicked window: lighting"), lightings);
}

TEST_F(FollowInProgramTest, ASpotEndsOneAndAHalfSecondsAfterThePointerLeftIt) {
    blackOut();
    clickAt({200, 300});
    ASSERT_TRUE(spot(editor));
    advance(9); // past the 8 s grace a click on a dark window gives it
    EXPECT_TRUE(spot(editor)) << "renewed while the pointer rests on it";
    pointAt({950, 750}); // over the black
    advance(1.0);
    EXPECT_EQ(desk.colorAt({200, 300}), blue);
    advance(1.0);
    EXPECT_TRUE(desk.isBlackAt({200, 300}));
}

TEST_F(FollowInProgramTest, UtilityGraces) {
    const WindowInfo files = addWindow({600, 650, 300, 120}, green, 73, "Thunar");
    blackOut();
    // Clicking a utility keeps the earlier spot 10 s; the utility's own spot survives one click elsewhere 12 s.
    clickAt({200, 300});
    clickAt({700, 700});
    ASSERT_TRUE(spot(files));
    EXPECT_TRUE(spot(editor));
    EXPECT_GE(controller->lighting.spotGraceUntil.at(editor.id), desk.platform().clock.now() + 9);

    clickAt({700, 300});
    EXPECT_TRUE(spot(files)) << "the utility's first grace";
    advance(0.5);
    EXPECT_FALSE(spot(editor)) << "the editor's grace held only against the utility";
    advance(11);
    EXPECT_EQ(desk.colorAt({700, 700}), green) << "within its 12 s";
    advance(4);
    EXPECT_TRUE(desk.isBlackAt({700, 700})) << "its grace is over";
}

TEST_F(FollowInProgramTest, ClicksOnTheBlackDoNothingInHoverModeAndThePointerLightsInstead) {
    set("followTrigger", Value("hover"));
    blackOut();
    clickAt({200, 300});
    EXPECT_EQ(logLinesStartingWith("Follow: clicked window"), 0);
    pointAt({720, 300});
    pointAt({700, 300});
    EXPECT_TRUE(spot(chat));
    EXPECT_EQ(desk.colorAt({700, 300}), red);
    EXPECT_GE(logLinesStartingWith("spotlight: lighting Chat"), 1);
    pointAt({950, 750});
    advance(2);
    EXPECT_FALSE(spot(chat));
    EXPECT_TRUE(desk.isBlackAt({700, 300}));
}

// A click through a lit hole reaches the window itself, not the black: the global monitor hands it to the
// click-mode lighting, which makes that window the spot.
TEST_F(FollowInProgramTest, AClickThroughALitHoleMakesItsWindowTheSpot) {
    const WindowInfo files = addWindow({600, 650, 300, 120}, green, 73, "Thunar");
    blackOut();
    clickAt({200, 300});
    clickAt({700, 700}); // the utility holds the editor lit for 10 s
    ASSERT_TRUE(spot(editor));
    ASSERT_FALSE(controller->lighting.utilityGraceGranted.count(files.id));
    desk.click({200, 300}); // through the editor's hole
    advance(0.1);
    EXPECT_EQ(desk.lastClickedWindow(), editor.id) << "the window took the click";
    EXPECT_TRUE(controller->lighting.utilityGraceGranted.count(files.id)) << "the utility's spot got its grace";
    EXPECT_TRUE(spot(editor));
    EXPECT_EQ(desk.colorAt({200, 300}), blue);
}

TEST_F(FollowInProgramTest, WindowDragsFromOneAndAHalfPoints) {
    blackOut();
    struct Case {
        const char* what;
        WindowRect from;
        double by;
        bool drag;
    } cases[] = {
        {"300 × 200 by 1 pt", {100, 100, 300, 200}, 1, false},
        {"300 × 200 by 2 pt", {100, 100, 300, 200}, 2, true},
        {"250 pt wide by 20 pt", {100, 100, 250, 200}, 20, false},
    };
    for (const Case& c : cases) {
        SimWindowSpec spec{74, "Viewer", "v", c.from, 0, 1, green, true, false};
        const std::uint32_t id = desk.addWindow(spec);
        controller->withWindowScene([&] { controller->updateWindowDrag(); });
        desk.mouseDown({10, 10});
        controller->withWindowScene([&] { controller->updateWindowDrag(); });
        desk.windows().moveWindow(id, c.from.offsetBy(c.by, 0));
        controller->withWindowScene([&] { controller->updateWindowDrag(); });
        EXPECT_EQ(controller->lighting.windowDragMoveActive, c.drag) << c.what;
        set("frameRate", Value(120));
        EXPECT_EQ(controller->highRateWindowDrag(), c.drag) << c.what;
        set("frameRate", Value(60));
        EXPECT_FALSE(controller->highRateWindowDrag()) << c.what;
        desk.mouseUp({10, 10});
        controller->withWindowScene([&] { controller->updateWindowDrag(); });
        EXPECT_FALSE(controller->lighting.windowDragMoveActive);
        desk.windows().closeWindow(id);
    }
}

TEST_F(FollowInProgramTest, TypingLightsTheFrontWindowForThreeAndAHalfSecondsAndAShortcutForFourAndAHalf) {
    set("followTrigger", Value("hover"));
    blackOut();
    desk.activateApp(72);
    advance(1);
    struct Case {
        const char* what;
        std::uint16_t key;
        std::uint32_t modifiers;
        double heldFor; // 0: not lit
    } cases[] = {
        {"volume up", KeyCode::volumeUp, modifierNone, 0},
        {"Escape", KeyCode::escape, modifierNone, 0},
        {"a letter", KeyCode::a, modifierNone, 3.5},
        {"with Option", KeyCode::a, modifierOption, 0},
        {"a shortcut (Control plays Command)", KeyCode::a, modifierControl, 4.5},
    };
    for (const Case& c : cases) {
        const WallTime pressed = desk.platform().clock.now();
        desk.pressKey(c.key, c.modifiers);
        advance(0.1);
        const auto& graces = controller->lighting.spotGraceUntil;
        const auto grace = graces.find(chat.id);
        const bool held = grace != graces.end() && grace->second > desk.platform().clock.now();
        EXPECT_EQ(held, c.heldFor > 0) << c.what;
        if (held) {
            EXPECT_NEAR(grace->second - pressed, c.heldFor, 0.06) << c.what;
        }
        advance(6);
    }
    desk.pressKey(KeyCode::a);
    advance(3.3);
    EXPECT_EQ(desk.colorAt({700, 300}), red);
    advance(2);
    EXPECT_TRUE(desk.isBlackAt({700, 300}));
}

// A sheet's spot goes to the window it belonged to when the sheet closes, keeping its time.
TEST_F(FollowInProgramTest, AClosedSheetHandsItsSpotToItsWindow) {
    const WindowInfo sheet = addWindow({150, 400, 250, 150}, green, 71, "Editor");
    blackOut();
    clickAt({275, 475});
    ASSERT_TRUE(spot(sheet));
    const WallTime at = controller->scene.spot.at(sheet.id).at;
    pointAt({950, 750});
    desk.windows().closeWindow(sheet.id);
    advance(0.3);
    ASSERT_TRUE(spot(editor)) << "taken over";
    EXPECT_EQ(controller->scene.spot.at(editor.id).at, at);
    EXPECT_EQ(desk.colorAt({200, 300}), blue);
}

// While the pointer moves in click mode, the pulses go on only near a covered screen's border, or during
// the first 0.35 s of a press.
TEST_F(FollowInProgramTest, PointerMotionKeepsThePulsesNearTheEdgesAndEarlyInAPress) {
    blackOut();
    const auto extended = [&](Point p) {
        controller->scene.geometryMovingUntil = -1e9;
        desk.movePointer(p);
        controller->pointerMotionTick(desk.platform().clock.now());
        return controller->scene.geometryMovingUntil > desk.platform().clock.uptime();
    };
    EXPECT_TRUE(extended({30, 400})) << "within 48 pt of the left edge";
    EXPECT_FALSE(extended({500, 400})) << "in the middle";
    desk.mouseDown({500, 400});
    EXPECT_TRUE(extended({500, 400})) << "early in the press";
    advance(0.5);
    EXPECT_FALSE(extended({500, 400})) << "a press held longer than 0.35 s";
    desk.mouseUp({500, 400});
}

} // namespace
} // anonymous namespace
} // namespace nokto
