#include "FocusFixture.h"
#include "support/AdvanceInStrides.h"
#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {
namespace {
namespace work_focus_in_program_test {

using test::logLinesStartingWith;

// Work Focus in the composed program: the windows worked in stay lit, the rest is black, with a timer, an
// idle state and a resume after a relaunch.
class WorkFocusInProgramTest : public FocusFixture {
protected:
    void start() {
        controller->startWorkFocus(false);
        advance(1);
        ASSERT_TRUE(controller->blackout.workFocus.on);
        ASSERT_TRUE(controller->isBlackShown());
    }
    void use(pid_t pid) {
        desk.activateApp(pid);
        advance(1.1); // the once-a-second tracking sees it
    }
};

TEST_F(WorkFocusInProgramTest, TheActiveWindowStaysLitAndTheRestGoesBlack) {
    use(72);
    start();
    EXPECT_EQ(desk.colorAt({700, 300}), red);
    EXPECT_TRUE(desk.isBlackAt({200, 300}));
    EXPECT_EQ(logLinesStartingWith("work focus: started; lit [\"Chat\"]"), 1);
}

TEST_F(WorkFocusInProgramTest, TheKeepSettingLightsOneOrTwoHistoryWindows) {
    struct Case {
        const char* what;
        std::optional<Value> keep;
        bool editorLit;
    } cases[] = {
        {"absent", std::nullopt, true},
        {"1", Value(1), false},
        {"2", Value(2), true},
        {"not a number", Value("one"), true},
    };
    for (const Case& c : cases) {
        if (c.keep)
            set("workFocusKeep", *c.keep);
        else
            desk.defaults().remove("workFocusKeep");
        use(71);
        use(72);
        start();
        advance(2);
        EXPECT_EQ(desk.colorAt({700, 300}), red) << c.what;
        EXPECT_EQ(desk.colorAt({200, 300}) == blue, c.editorLit) << c.what;
        controller->toggleWorkFocus();
        advance(1);
        ASSERT_FALSE(controller->blackout.workFocus.on);
    }
}

TEST_F(WorkFocusInProgramTest, TheHistoryKeepsTwelveWindowsMostRecentFirst) {
    WorkFocus focus;
    for (std::uint32_t w = 1; w <= 13; ++w)
        focus.remember(w);
    ASSERT_EQ(focus.history.size(), 12u);
    EXPECT_EQ(focus.history.front(), 13u);
    EXPECT_EQ(focus.history.back(), 2u);
    focus.remember(5);
    EXPECT_EQ(focus.history.front(), 5u);
    EXPECT_EQ(std::count(focus.history.begin(), focus.history.end(), 5u), 1);
    focus.clearAway();
    EXPECT_EQ(focus.history.size(), 12u) << "ending keeps the history";
}

TEST_F(WorkFocusInProgramTest, ATimerEndsItAfterItsMinutes) {
    for (int minutes : {25, 50, 90}) {
        set("workFocusMinutes", Value(minutes));
        use(72);
        start();
        // Up to an hour and a half of black with nobody at the desk, in 5 s strides; the last seconds before
        // the end and after it run tick by tick.
        test::advanceInStrides(desk.runLoop(), minutes * 60 - 5, 5);
        EXPECT_TRUE(controller->blackout.workFocus.on) << minutes;
        advance(10);
        EXPECT_FALSE(controller->blackout.workFocus.on) << minutes;
        advance(2);
    }
}

TEST_F(WorkFocusInProgramTest, IdleItShowsTheUsualBlackAndComesBackOnInput) {
    set("idleSeconds", Value(60));
    use(72);
    start();
    advance(61);
    EXPECT_TRUE(controller->blackout.workFocus.away);
    EXPECT_EQ(logLinesStartingWith("work focus: idle, the usual black-out"), 1);
    advance(2);
    EXPECT_TRUE(desk.isBlackAt({700, 300})) << "idle: nothing is lit";
    pointAt({300, 700});
    advance(1);
    EXPECT_FALSE(controller->blackout.workFocus.away);
    EXPECT_EQ(logLinesStartingWith("work focus: back"), 1);
    EXPECT_EQ(desk.colorAt({700, 300}), red);
}

TEST_F(WorkFocusInProgramTest, TheBlackTakesTheShadeThroughout) {
    set("workFocusShade", Value(0.5));
    use(72);
    start();
    EXPECT_EQ(controller->overlay->opacity, 0.5);
    set("workFocusShade", Value(0.75));
    advance(2);
    EXPECT_EQ(controller->overlay->opacity, 0.75);
}

// A timer changed while it runs counts from the start again: a longer one moves the end, none takes it away,
// and one already past ends Work Focus at once. Each new end is stored for a relaunch.
TEST_F(WorkFocusInProgramTest, ATimerChangedWhileItRunsCountsFromTheStart) {
    set("workFocusMinutes", Value(25));
    use(72);
    start();
    const WallTime startedAt = *controller->blackout.workFocus.startedAt;
    test::advanceInStrides(desk.runLoop(), 20 * 60, 5);
    const auto storedEnd = [&] { return settings::workFocusEndsAt.read(desk.defaults()); };
    set("workFocusMinutes", Value(50));
    advance(1);
    EXPECT_EQ(controller->blackout.workFocus.endsAt, std::optional<WallTime>(startedAt + 50 * 60));
    EXPECT_EQ(storedEnd(), startedAt + 50 * 60);
    set("workFocusMinutes", Value(0));
    advance(1);
    EXPECT_FALSE(controller->blackout.workFocus.endsAt);
    EXPECT_TRUE(controller->blackout.workFocus.on);
    test::advanceInStrides(desk.runLoop(), 6 * 60, 5);
    EXPECT_TRUE(controller->blackout.workFocus.on) << "without a timer nothing ends it";
    set("workFocusMinutes", Value(25));
    advance(1);
    EXPECT_FALSE(controller->blackout.workFocus.on) << "25 minutes from the start lie in the past";
}

TEST_F(WorkFocusInProgramTest, ItResumesAfterARelaunchWithItsSavedStartAndEnd) {
    set("workFocusMinutes", Value(50));
    use(72);
    start();
    const auto startedAt = controller->blackout.workFocus.startedAt;
    const auto endsAt = controller->blackout.workFocus.endsAt;
    ASSERT_TRUE(endsAt);
    advance(60);
    program.reset(); // the program quits while it runs
    launch();
    advance(3);
    ASSERT_TRUE(controller->blackout.workFocus.on);
    EXPECT_EQ(controller->blackout.workFocus.startedAt, startedAt);
    EXPECT_EQ(controller->blackout.workFocus.endsAt, endsAt);
    EXPECT_TRUE(controller->isBlackShown());
}

// Something dragged from the lit window and held over a dark one lights it after 0.55 s within 18 pt; a
// move further away starts the wait again.
TEST_F(WorkFocusInProgramTest, ADragRestingOnADarkWindowLightsIt) {
    use(72);
    start();
    ASSERT_TRUE(desk.isBlackAt({200, 300}));
    desk.mouseDown({700, 300}); // on the lit chat window
    for (double x = 680; x >= 200; x -= 40) {
        desk.movePointer({x, 300});
        advance(0.05);
    }
    const auto dwell = [&](Point from, int steps) {
        for (int i = 0; i < steps; ++i) {
            desk.movePointer({from.x + (i % 2) * 5, from.y});
            advance(0.1);
        }
    };
    dwell({200, 300}, 4);
    desk.movePointer({160, 300}); // 40 pt away: the wait starts again
    advance(0.05);
    dwell({160, 300}, 4);
    EXPECT_FALSE(spot(editor)) << "not yet 0.55 s at one place";
    dwell({160, 300}, 4);
    EXPECT_TRUE(spot(editor));
    EXPECT_EQ(logLinesStartingWith("work focus: drag target: lighting Editor"), 1);
    desk.mouseUp({160, 300});
    advance(0.5);
    EXPECT_EQ(desk.colorAt({200, 300}), blue);
}

} // namespace
} // anonymous namespace
} // namespace nokto
