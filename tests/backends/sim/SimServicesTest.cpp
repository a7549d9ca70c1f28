// Change notices of the simulated desktop's smaller services: screens, workspace, settings store, message bus.
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimNotifications.h"
#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimScreens.h"
#include "backends/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace sim_services_test {

// Both adds leave the counter at 0 until the loop runs, so the callback comes from the loop and
// not from inside addScreen, and the two changes share one notice.
TEST(SimScreensTest, ChangesAreAnnouncedOncePerBurstOnTheRunLoop) {
    SimRunLoop loop;
    SimScreens screens(loop);
    int notices = 0;
    screens.onScreensChanged([&] { ++notices; });
    const std::uint32_t first = screens.addScreen({0, 0, 1440, 900}, "Built-in", "uuid-1");
    const std::uint32_t second = screens.addScreen({1440, 0, 1920, 1080});
    EXPECT_EQ(notices, 0);
    loop.runUntilIdle();
    EXPECT_EQ(notices, 1);
    EXPECT_NE(first, second);
    // The bounds span both screens: 1440 + 1920 = 3360 wide, and as high as the taller one, 1080.
    EXPECT_EQ(screens.desktopBounds(), (Rect{0, 0, 3360, 1080}));
    // With no visible frame given to addScreen, the whole frame counts as visible.
    EXPECT_EQ(screens.screen(first)->visibleFrame, (Rect{0, 0, 1440, 900}));

    screens.removeScreen(first);
    screens.removeScreen(first); // gone already: no change
    loop.runUntilIdle();
    EXPECT_EQ(notices, 2);
    ASSERT_EQ(screens.screens().size(), 1u);
    // The first screen is whichever heads the list now, so the height goes from 900 to 1080 once
    // the built-in one is removed.
    EXPECT_EQ(screens.firstScreenHeight(), 1080);
    EXPECT_NE(screens.addScreen({0, 0, 10, 10}), first); // numbers are never reused

    // A state set to nullopt must not read back as asleep.
    screens.setDisplaysAsleep(std::nullopt);
    EXPECT_FALSE(screens.displaysAsleep());
}

// Unlike the screens' notice, these events are not merged: each change queues its own, and the
// loop hands them over in the order of the calls.
TEST(SimWorkspaceTest, AppEventsArePostedInOrder) {
    SimRunLoop loop;
    SimWorkspace workspace(loop);
    // A pid of 0 marks an event that came without an app, such as the session lock.
    std::vector<std::pair<WorkspaceEvent, pid_t>> seen;
    workspace.onEvent([&](WorkspaceEvent e, const std::optional<RunningApp>& app) {
        seen.push_back({e, app ? app->pid : 0});
    });
    workspace.addApp({7, "org.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
    EXPECT_TRUE(workspace.activate(7));
    // No app has pid 8, so the call fails and adds nothing to the expected events.
    EXPECT_FALSE(workspace.activate(8));
    workspace.setSessionLocked(true);
    // Locking a locked session is no change, hence the single sessionLocked below.
    workspace.setSessionLocked(true);
    workspace.quitApp(7);
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    const std::vector<std::pair<WorkspaceEvent, pid_t>> expected = {
        {WorkspaceEvent::appLaunched, 7},
        {WorkspaceEvent::appActivated, 7},
        {WorkspaceEvent::sessionLocked, 0},
        {WorkspaceEvent::appTerminated, 7},
    };
    EXPECT_EQ(seen, expected);
    // Quitting the active app leaves no app in front; nothing else is activated in its place.
    EXPECT_FALSE(workspace.frontmostApp());
    EXPECT_EQ(workspace.isSessionLocked(), true);
    // This program stays listed, as an accessory app.
    const std::vector<RunningApp> apps = workspace.runningApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, workspace.ownPid());
    EXPECT_EQ(apps[0].policy, ActivationPolicy::accessory);
    EXPECT_EQ(workspace.app(workspace.ownPid()), apps[0]);
    // The visit without a copy sees the list `runningApps` gives, this program once, with or without an
    // entry of its own.
    const auto visited = [&] {
        std::vector<RunningApp> seenApps;
        workspace.forEachRunningApp([&](const RunningApp& app) { seenApps.push_back(app); });
        return seenApps;
    };
    workspace.addApp({9, "org.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
    EXPECT_EQ(visited(), workspace.runningApps());
    // An entry added under our own pid takes the place of the built-in one, so the count stays at
    // two: the editor and this program.
    workspace.addApp({workspace.ownPid(), "local.umbrafold", "Nokto", "", 0, ActivationPolicy::accessory});
    EXPECT_EQ(visited(), workspace.runningApps());
    EXPECT_EQ(visited().size(), 2u);

    // The URL is recorded even when the open is made to fail.
    workspace.setOpenURLResult(false);
    EXPECT_FALSE(workspace.openURL("https://example.org/"));
    EXPECT_EQ(workspace.openedURLs(), (std::vector<std::string>{"https://example.org/"}));
}

// Writes through set and through setExternally reach the same callback, and a burst of them gives
// one notice.
TEST(SimDefaultsTest, WritesAreAnnouncedOncePerBurstOwnWritesIncluded) {
    SimRunLoop loop;
    SimDefaults defaults(loop);
    int notices = 0;
    defaults.onChange([&] { ++notices; });
    defaults.set("idleDelay", 90);
    defaults.set("enabled", true);
    loop.runUntilIdle();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(defaults.value("idleDelay").asInteger(), 90);
    EXPECT_FALSE(defaults.value("enabled").asInteger()); // a boolean is no number

    defaults.setExternally("idleDelay", "ninety");
    loop.runUntilIdle();
    EXPECT_EQ(notices, 2);
    // The value is now a string, and asInteger does not convert it.
    EXPECT_FALSE(defaults.value("idleDelay").asInteger());
    // Removing a key that was never set changes nothing, so the count stays at 2.
    defaults.remove("missing");
    loop.runUntilIdle();
    EXPECT_EQ(notices, 2);
}

// The bus runs as user 1000. A delivered message whose sender is another user is dropped and
// counted, while a message under a name nobody observes reaches no callback and is not counted as
// dropped.
TEST(SimNotificationsTest, MessagesFromAnotherUserAreDropped) {
    SimRunLoop loop;
    SimNotifications bus(loop, 1000);
    std::vector<std::string> payloads;
    bus.observe("local.umbrafold.news", [&](const DistributedNotification& n) { payloads.push_back(n.payload); });
    bus.post("local.umbrafold.news", "own");
    bus.deliver({"local.umbrafold.news", "peer", 1000});
    bus.deliver({"local.umbrafold.news", "stranger", 0});
    bus.post("local.umbrafold.status", "other name");
    loop.runUntilIdle();
    EXPECT_EQ(payloads, (std::vector<std::string>{"own", "peer"}));
    EXPECT_EQ(bus.droppedCount(), 1u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
