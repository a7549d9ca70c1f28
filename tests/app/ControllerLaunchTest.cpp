/*
 * Takes a controller on a simulated desktop through construction, launch and the events that
 * follow: automation URLs, screen lock, display sleep, reopening and termination. Hooks record
 * what the controller asks for as strings in `calls`, and the tests compare these with the log
 * lines, the stored settings and the panels still visible. What the launch itself has to read,
 * such as a run-out pause or a locked session, is set before launch(). Notices posted to the
 * desktop afterwards are checked once the run loop has advanced.
 */
#include "app/ShellFixture.h"

#include "overlay/Overlay.h"

namespace nokto {
namespace {

class ControllerLaunchTest : public ShellFixture {};

TEST_F(ControllerLaunchTest, ConstructionIsInertAndKeepsAnArrivingURL) {
    EXPECT_FALSE(c().app.launchComplete);
    EXPECT_FALSE(c().overlay->isShown);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    // Before the launch a URL is just stored: no hook is called, even for a command that needs no
    // permission.
    c().receiveAutomationURLs({"nokto://settings"});
    EXPECT_EQ(c().app.pendingAutomationURL, "nokto://settings");
    EXPECT_TRUE(calls.empty());
}

TEST_F(ControllerLaunchTest, LaunchRestoresTheModeThenLogsTheStartLineThenTakesTheLastWaitingURL) {
    set("allowURLAutomation", Value(true));
    set("enabled", Value(false));
    set("pausedUntil", Value(loop().now() - 10));
    // Given out of order on purpose, since the start line is expected to list the browsers sorted.
    c().app.hooks.installedBrowsers = [] { return std::vector<std::string>{"org.b", "org.a"}; };
    // Two URLs during launch: only the second is handled, once, right after the start line.
    c().receiveAutomationURLs({"nokto://away"});
    // A later call replaces the waiting URL, and within one call the first URL counts: "away"
    // gives way to "blackout", and "dismiss" is dropped.
    c().receiveAutomationURLs({"nokto://blackout", "nokto://dismiss"});
    launch();

    EXPECT_TRUE(c().app.launchComplete);
    EXPECT_FALSE(c().app.pendingAutomationURL);
    EXPECT_EQ(calls, (std::vector<std::string>{"applyWorkFocusState", "applyStayAwake:0"}));
    // The first index is checked against 0 and each later one against the one before it, so all
    // three lines have to be there and in this order.
    const long paused = logIndex("pause ended (it was until ");
    const long started = logIndex("started; monitors: [\"Main\"]; browsers: [\"org.a\", \"org.b\"]");
    const long url = logIndex("url automation: blackout");
    EXPECT_GE(paused, 0);
    EXPECT_GT(started, paused);
    EXPECT_GT(url, started);
    EXPECT_EQ(logCount("url automation"), 1);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(logged("mode: Away"));
}

TEST_F(ControllerLaunchTest, LaunchWiresTheBlackAndItsCoversAsOwnWindows) {
    launch();
    blackOut();
    const auto panels = desk.panels().visiblePanels();
    ASSERT_FALSE(panels.empty());
    // ownsWindow takes a window number, not a panel id, so each id is translated first.
    for (PanelId panel : panels)
        EXPECT_TRUE(c().blackOverlay().ownsWindow(desk.panels().windowNumber(panel)));
    EXPECT_TRUE(c().overlay->makeEffectView);
    EXPECT_FALSE(c().blackOverlay().ownsWindow(999999));
}

TEST_F(ControllerLaunchTest, LaunchReadsTheLockAndAFirstRunOpensTheTour) {
    // The session is locked before the launch and no notice follows, so the controller has to ask
    // for the state itself.
    desk.workspace().setSessionLocked(true);
    set("onboarded", Value(false));
    c().app.hooks.startTour = [this](int step) { calls.push_back("tour:" + std::to_string(step)); };
    launch();
    EXPECT_TRUE(c().blackout.screenLocked);
    // The tour opens a moment after the launch, not during it, so the hook is still unused here.
    EXPECT_FALSE(called("tour:0"));
    loop().advanceBy(0.5);
    EXPECT_TRUE(called("tour:0"));
    EXPECT_TRUE(called("settings:"));
}

TEST_F(ControllerLaunchTest, AutomationURLsAreGated) {
    launch();
    struct Case {
        bool allow;
        bool locked;
        std::string url;
        std::string line;
        std::string call;
    };
    // Settings and panel run without the permission, while blackout and pin are blocked and open
    // the settings at "more" instead. With permission, dismiss is still turned down when it
    // carries a query, and a locked screen stops even the settings command.
    const std::vector<Case> cases = {
        {false, false, "nokto://settings", "url automation: settings", "settings:"},
        {false, false, "nokto://panel", "url automation: panel", "panel"},
        {false, false, "nokto://blackout", "url automation blocked \"blackout\": disabled in Settings", "settings:more"},
        {false, false, "nokto://pin", "url automation blocked \"pin\": disabled in Settings", "settings:more"},
        {true, false, "nokto://dismiss?now=1", "url automation ignored: unsupported URL", ""},
        {true, true, "nokto://settings", "url automation ignored: screen locked or displays asleep", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        clearLog();
        calls.clear();
        set("allowURLAutomation", Value(k.allow));
        // Set directly on the controller rather than through the desktop, so no lock notice adds
        // lines or calls to the exact comparisons below.
        c().blackout.screenLocked = k.locked;
        c().receiveAutomationURLs({k.url});
        loop().advanceBy(0.01);
        EXPECT_EQ(logs(), std::vector<std::string>{k.line});
        // An empty `call` means that no hook at all may have been called.
        EXPECT_EQ(calls, k.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.call});
        EXPECT_FALSE(c().isBlackShown());
    }
}

TEST_F(ControllerLaunchTest, AutomationCommandsActOnlyWhereTheyApply) {
    set("allowURLAutomation", Value(true));
    launch();
    // Dismiss with nothing black changes nothing; blackout behind a modal window does nothing.
    c().receiveAutomationURLs({"nokto://dismiss"});
    c().app.hooks.modalWindowShown = [] { return true; };
    c().receiveAutomationURLs({"nokto://blackout"});
    EXPECT_FALSE(c().isBlackShown());
    // An empty hook counts as no modal window, so the same URL now blacks out.
    c().app.hooks.modalWindowShown = nullptr;
    c().receiveAutomationURLs({"nokto://blackout"});
    loop().advanceBy(1.0);
    EXPECT_TRUE(c().isBlackShown());
    c().receiveAutomationURLs({"nokto://dismiss"});
    loop().advanceBy(1.0);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (url automation)"));

    // Only the video while paused clears the pause and turns automatic black-out on.
    set("enabled", Value(false));
    set("pausedUntil", Value(loop().now() + 600));
    c().receiveAutomationURLs({"nokto://only-video"});
    // Read back without advancing the loop: the command writes these settings before it returns. A
    // "pausedUntil" of 0 stands for no pause.
    EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_EQ(desk.defaults().value("videoOnly"), Value(true));
    EXPECT_TRUE(logged("url automation: only-video"));
}

TEST_F(ControllerLaunchTest, LockUnlockAndWakeNotices) {
    launch();
    blackOut();
    c().app.hooks.releaseStayAwake = [this](const std::string& why) { calls.push_back("release:" + why); };
    // A suspension with 50 s left, which the unlock has to cut to at most one second from then.
    c().scene.sceneSuspension.until = desk.runLoop().uptime() + 50;
    desk.workspace().setSessionLocked(true);
    loop().advanceBy(0.01);
    EXPECT_TRUE(c().blackout.screenLocked);
    EXPECT_TRUE(logged("screen locked: input is watched 4 times a second until it unlocks"));
    EXPECT_TRUE(called("release:screen locked"));
    desk.workspace().setSessionLocked(false);
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().blackout.screenLocked);
    EXPECT_TRUE(logged("screen unlocked: black re-laid out"));
    EXPECT_LE(c().scene.sceneSuspension.until, desk.runLoop().uptime() + 1);

    // Display sleep has a flag of its own beside screenLocked, so each is set and cleared by its
    // own pair of notices.
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::screensDidSleep);
    loop().advanceBy(0.01);
    EXPECT_TRUE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("displays asleep: the black rests (slow tick, no window scans)"));
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::screensDidWake);
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("screens did wake: black re-laid out"));
}

TEST_F(ControllerLaunchTest, TheSweepOrdersLeftoverBlackOutAndCountsIt) {
    launch();
    blackOut();
    // The black is marked hidden while its bands stay on screen, as a failed wake could leave them.
    c().overlay->isShown = false;
    // Counted before the sweep, because the log line has to name exactly this number and nothing
    // is left to count afterwards.
    const auto left = desk.panels().visiblePanels().size();
    ASSERT_GT(left, 0u);
    c().sweepLeftoverBlack();
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    EXPECT_TRUE(logged("swept " + std::to_string(left) + " black piece(s) left on screen"));
    // Cleared so that the line of the first sweep cannot be taken for one of the second, which
    // finds nothing and stays silent.
    clearLog();
    c().sweepLeftoverBlack();
    EXPECT_FALSE(logged("swept "));
}

TEST_F(ControllerLaunchTest, TerminationCleansUpAndExitsWithZeroAndReopenShowsSettings) {
    launch();
    EXPECT_FALSE(c().applicationShouldHandleReopen());
    EXPECT_TRUE(logged("opened again: showing Settings"));
    EXPECT_TRUE(called("settings:"));
    // The exit code arrives as a recorded call, so the test process itself lives on.
    c().terminationRequested();
    EXPECT_TRUE(called("exit:0"));
}

TEST_F(ControllerLaunchTest, StatusMessagesOfTheToolWriteTheDiagnostics) {
    launch();
    // Spaces, capitals and the line break are there on purpose: the message is trimmed and
    // compared without regard to case.
    desk.notifications().post("local.umbrafold.status", "  INSPECT\n");
    loop().advanceBy(0.01);
    EXPECT_TRUE(std::filesystem::exists(desk.paths().logs() + "/Nokto-state.json"));
    desk.notifications().post("local.umbrafold.status", "flight");
    loop().advanceBy(0.01);
    EXPECT_TRUE(std::filesystem::exists(desk.paths().logs() + "/Nokto-flight.json"));
}

} // namespace
} // namespace nokto
