/*
 * Runs the controller's menu commands on a launched shell over a simulated desktop and checks the
 * stored settings, the log and the controller's own state. Pausing, stay awake and agent mode are
 * followed through the defaults they write, pinning through the pin set and the windows lit during
 * the black. Time passes by advancing the loop, which also lets work put off by a command run. One
 * test needs no shell and checks the date calculation for a pause until tomorrow.
 */
#include "hub/ShellFixture.h"

#include "common/SettingsReaders.h"
#include "status/PauseSchedule.h"

#include <cstdlib>
#include <ctime>

namespace nokto {
namespace {
namespace controller_menu_commands_test {

class ControllerMenuCommandsTest : public ShellFixture {
protected:
    // The log is cleared last, so that what launching wrote cannot satisfy a test's log checks.
    void SetUp() override {
        ShellFixture::SetUp();
        launch();
        clearLog();
    }
};

TEST_F(ControllerMenuCommandsTest, PausingForMinutesStoresTheEndAndResumingClearsIt) {
    // An old suspension and failure message are planted so that the checks below can show that
    // pausing clears both.
    c().scene.sceneSuspension.until = desk.runLoop().uptime() + 60;
    c().scene.sceneFailureMessage = "window list unavailable";
    const WallTime now = loop().now();
    c().pauseFor(15);
    EXPECT_EQ(settings::pausedUntil.read(desk.defaults()), now + 900);
    EXPECT_EQ(desk.defaults().value("enabled"), Value(false));
    EXPECT_EQ(c().scene.sceneSuspension, SceneSuspension{});
    EXPECT_FALSE(c().scene.sceneFailureMessage);
    EXPECT_EQ(logCount("paused until "), 1);

    c().toggleEnabled(); // resumes at once, not merely cancelling the end
    EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_TRUE(logged("resumed"));

    c().toggleEnabled();
    EXPECT_TRUE(logged("paused until resumed"));
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_FALSE(c().endPauseIfDue()); // a pause until resumed never ends by itself
}

TEST_F(ControllerMenuCommandsTest, ATimedPauseEndsOnceItsTimeHasCome) {
    c().pauseFor(1);
    EXPECT_FALSE(c().endPauseIfDue());
    // One minute is 60 seconds, so the clock now stands at the stored end: reaching it is enough.
    // The second call further down returns false because the first has already cleared the end.
    loop().advanceBy(60);
    EXPECT_TRUE(c().endPauseIfDue());
    EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_TRUE(logged("pause ended (it was until "));
    EXPECT_FALSE(c().endPauseIfDue());
}

TEST(PauseScheduleTest, UntilTomorrowMeansSixTomorrowMorning) {
    const char* old = std::getenv("TZ");
    // Copied because the setenv below may invalidate the pointer from getenv. Afterwards the
    // pointer is only tested for null, which tells an unset TZ from an empty one.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        WallTime chosen;
        WallTime expected;
    };
    // 2025-03-01 00:10 and 23:50 UTC; 2025-12-31 12:00 UTC crosses the year.
    const std::vector<Case> cases = {
        {1740787800, 1740895200},
        {1740873000, 1740895200},
        {1767182400, 1767247200},
    };
    for (const Case& k : cases)
        EXPECT_EQ(tomorrowResumeDate(k.chosen), k.expected) << k.chosen;
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(ControllerMenuCommandsTest, StayAwakeAndAgentModeToggle) {
    c().toggleStayAwake();
    EXPECT_EQ(desk.defaults().value("stayAwake"), Value(false));
    EXPECT_FALSE(c().app.appliedStayAwake);
    calls.clear();
    loop().advanceBy(0.01);
    EXPECT_TRUE(calls.empty()); // the settings change that follows finds nothing to do

    const int hiddenBefore = activity.reviewPillHides;
    c().toggleAgentMode();
    c().toggleAgentMode();
    EXPECT_EQ(desk.defaults().value("agentMode"), Value(false));
    EXPECT_TRUE(logged("agent mode: on"));
    EXPECT_TRUE(logged("agent mode: off"));
    // Two toggles, on and off, hide the pill once between them. The difference is taken so that
    // earlier hides do not count.
    EXPECT_EQ(activity.reviewPillHides - hiddenBefore, 1);
}

TEST_F(ControllerMenuCommandsTest, PinTogglesTheFrontAppsWindowOrHandsOver) {
    SimWindowSpec spec;
    spec.pid = 77;
    spec.owner = "Editor";
    spec.bounds = {100, 100, 300, 200};
    const std::uint32_t window = desk.addWindow(spec);
    // Handed over: the pins report that there is no front window to pin.
    const auto handedOver = [this] { return logCount("pin: no front window"); };

    c().toggleFrontWindowPin(); // no front app known
    loop().advanceBy(0.01);
    EXPECT_EQ(handedOver(), 1);
    c().status.lastFrontApp = 77;
    c().toggleFrontWindowPin();
    // Checked before the loop runs: the pin set changes within the call, while the log lines are
    // looked for only after the loop has advanced.
    EXPECT_EQ(c().keep.pins->ids(), (std::set<std::uint32_t>{window}));
    c().toggleFrontWindowPin();
    EXPECT_TRUE(c().keep.pins->ids().empty());
    loop().advanceBy(0.01);
    EXPECT_TRUE(logged("pinned Editor window " + std::to_string(window)));
    EXPECT_TRUE(logged("unpinned Editor window " + std::to_string(window)));
    // Still the one from the first call, so neither toggle with a known front app was handed over.
    EXPECT_EQ(handedOver(), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace controller_menu_commands_test {

TEST_F(ControllerMenuCommandsTest, APinnedWindowStaysLitThroughTheBlack) {
    SimWindowSpec spec;
    spec.pid = 77;
    spec.owner = "Editor";
    spec.bounds = {100, 100, 300, 200};
    const std::uint32_t window = desk.addWindow(spec);
    c().status.lastFrontApp = 77;
    c().toggleFrontWindowPin();
    blackOut();
    // Stops the test when the list is empty, since front() on an empty one is undefined.
    ASSERT_EQ(c().lighting.alwaysLitNow.size(), 1u);
    EXPECT_EQ(c().lighting.alwaysLitNow.front().id, window);
    c().toggleFrontWindowPin(); // unpinned while black: the lit set follows
    EXPECT_TRUE(c().lighting.alwaysLitNow.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
