#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "modes/ProgramModes.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace custom_in_program_test {

// Custom mode in the launched program on the simulated desktop: marks made through the shared store, the
// black with vanished windows covered, and the reveal of a vanished window under the pointer.
class CustomInProgramTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    ProgramModes* modes = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    WindowInfo editor, chat;

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        // Past the first launch, whose guided tour opens the settings window over the desktop.
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("focusMode", Value(true));
        desk.defaults().set("customMigratedV1", Value(true));
        desk.addApp({71, "org.example.editor", "Editor", "/usr/bin/editor", 1.7e9, ActivationPolicy::regular});
        desk.addApp({72, "org.example.chat", "Chat", "/usr/bin/chat", 1.7e9 + 5.25, ActivationPolicy::regular});
        program = composeProgram(desk.platform());
        controller = &program->controller();
        modes = dynamic_cast<ProgramModes*>(&controller->modes());
        ASSERT_NE(modes, nullptr) << "the program's own modes provider";
        program->launch();
        editor = addWindow({50, 100, 400, 300}, blue, 71, "Editor", "draft.txt");
        chat = addWindow({550, 100, 400, 300}, red, 72, "Chat", "general");
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner,
                         const std::string& title) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = title;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }
    void startCustom() {
        controller->startCustom(false);
        desk.runLoop().advanceBy(3); // past the grace after showing, in which input is not followed
        ASSERT_TRUE(controller->blackout.customRunning);
        ASSERT_TRUE(controller->isBlackShown());
    }
    // Moves the pointer in small steps, as a hand does, so the pass after it sees recent input.
    void pointAt(Point p) {
        desk.movePointer(p);
        desk.runLoop().advanceBy(0.1);
    }
};

TEST_F(CustomInProgramTest, AVanishedWindowIsBlackAndAKeptOneLit) {
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::keep, editor, false));
    startCustom();
    EXPECT_EQ(desk.colorAt({250, 250}), blue) << "kept";
    EXPECT_TRUE(desk.isBlackAt({750, 250})) << "vanished";
    EXPECT_EQ(modes->customMode().actions(),
              (std::map<std::uint32_t, CustomAction>{{editor.id, CustomAction::keep}, {chat.id, CustomAction::vanish}}));

    ASSERT_TRUE(modes->customStore().setMark(std::nullopt, chat, false));
    controller->refreshCustomCovers(true, false);
    desk.runLoop().advanceBy(0.1);
    EXPECT_FALSE(modes->customMode().actions().count(chat.id)) << "unmarking removes its action";
    EXPECT_EQ(desk.colorAt({750, 250}), red) << "unmarked windows stay lit";
}

TEST_F(CustomInProgramTest, PointingRevealsAVanishedWindowUntilOneAndAHalfSecondsAfterTheLastTouch) {
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    startCustom();
    ASSERT_TRUE(desk.isBlackAt({750, 250}));

    pointAt({740, 240});
    pointAt({750, 250});
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id));
    EXPECT_EQ(desk.colorAt({750, 250}), red) << "revealed under the pointer";

    pointAt({300, 250}); // off it: 1.5 s after the last touch it goes dark
    desk.runLoop().advanceBy(1.0);
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id));
    desk.runLoop().advanceBy(1.0);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id));
    EXPECT_TRUE(desk.isBlackAt({750, 250}));
}

// With an effect that is drawn (the default fade), the reveal runs a transition that ends on its own; its
// end has nothing to call back, and that must not bring the program down.
TEST_F(CustomInProgramTest, ARevealDrawnWithTheFadeEndsAndGoesDarkAgain) {
    desk.defaults().set("wakeEffect", Value("fade"));
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    startCustom();
    ASSERT_TRUE(desk.isBlackAt({750, 250}));

    pointAt({740, 240});
    pointAt({750, 250});
    desk.runLoop().advanceBy(1.0); // past the fade's end
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id));
    EXPECT_EQ(desk.colorAt({750, 250}), red);

    pointAt({300, 250});
    desk.runLoop().advanceBy(4.0);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id));
    EXPECT_TRUE(desk.isBlackAt({750, 250}));
}

TEST_F(CustomInProgramTest, ADragHoldsTheRevealAndItsReleaseStartsTheCount) {
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    startCustom();
    pointAt({740, 240});
    pointAt({750, 250});
    ASSERT_TRUE(modes->customMode().isRevealed(chat.id));
    desk.mouseDown({750, 250});
    pointAt({760, 250});
    desk.runLoop().advanceBy(3);
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id)) << "held by the drag";
    desk.mouseUp({760, 250});
    pointAt({300, 250});
    desk.runLoop().advanceBy(1.0);
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id));
    desk.runLoop().advanceBy(1.0);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id)) << "1.5 s after the release";
}

// The button is read from the pointer as it is now: a press or a release that reached no monitor (a lost
// event, a desktop without raw events) still holds or ends the drag.
TEST_F(CustomInProgramTest, TheButtonIsReadFromThePointerNotFromItsEvents) {
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    startCustom();
    pointAt({740, 240});
    pointAt({750, 250});
    ASSERT_TRUE(modes->customMode().isRevealed(chat.id));
    desk.input().setLeftButtonDown(true);
    pointAt({760, 250});
    desk.runLoop().advanceBy(3);
    EXPECT_TRUE(modes->customMode().isRevealed(chat.id)) << "held by a press no event told of";
    desk.input().setLeftButtonDown(false);
    pointAt({300, 250});
    desk.runLoop().advanceBy(2.0);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id)) << "a release no event told of ends the drag";
}

TEST_F(CustomInProgramTest, GoingIdleOrChangingScreensDropsEveryReveal) {
    ASSERT_TRUE(modes->customStore().setMark(CustomAction::vanish, chat, false));
    startCustom();
    pointAt({740, 240});
    pointAt({750, 250});
    ASSERT_TRUE(modes->customMode().isRevealed(chat.id));
    controller->blackout.customAway = true;
    controller->refreshCustomCovers(false, false);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id)) << "Custom went idle";

    controller->blackout.customAway = false;
    pointAt({745, 245});
    pointAt({750, 250});
    ASSERT_TRUE(modes->customMode().isRevealed(chat.id));
    pointAt({300, 250}); // off it, within its 1.5 s
    desk.addScreen({1000, 0, 800, 600}, "Side", "uuid-side");
    desk.runLoop().advanceBy(0.3);
    EXPECT_FALSE(modes->customMode().isRevealed(chat.id)) << "the covered screens changed";
}

} // namespace
} // anonymous namespace
} // namespace nokto
