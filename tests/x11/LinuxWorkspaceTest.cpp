#include "backends/linux/LinuxWorkspace.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace nokto {
namespace {
namespace linux_workspace_test {

using test::TestClient;

class LinuxWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        x = std::make_unique<XConnection>();
        ASSERT_TRUE(x->isConnected());
        workspace = std::make_unique<LinuxWorkspace>(*x);
        workspace->onEvent([this](WorkspaceEvent event, const std::optional<RunningApp>& app) {
            events.emplace_back(event, app ? app->pid : 0);
        });
    }

    bool sawEvent(WorkspaceEvent event, pid_t pid) const {
        return std::find(events.begin(), events.end(), std::make_pair(event, pid)) != events.end();
    }

    std::unique_ptr<XConnection> x;
    std::unique_ptr<LinuxWorkspace> workspace;
    std::vector<std::pair<WorkspaceEvent, pid_t>> events;
};

TEST_F(LinuxWorkspaceTest, AppsComeAndGoWithTheirWindows) {
    auto client = std::make_unique<TestClient>(0x808080, RootRect{40, 40, 100, 100}, "grey");
    const pid_t pid = client->pid();
    ASSERT_TRUE(test::waitUntil([&] { return sawEvent(WorkspaceEvent::appLaunched, pid); }));

    const auto apps = workspace->runningApps();
    auto listed = std::find_if(apps.begin(), apps.end(), [&](const RunningApp& app) { return app.pid == pid; });
    ASSERT_NE(listed, apps.end());
    EXPECT_EQ(listed->name, "TestClient");
    EXPECT_EQ(listed->bundleId, "nokto_x11_client");
    EXPECT_EQ(listed->policy, ActivationPolicy::regular);
    EXPECT_GT(listed->launchDate, 1.0e9);
    auto self = std::find_if(apps.begin(), apps.end(), [&](const RunningApp& app) { return app.pid == getpid(); });
    ASSERT_NE(self, apps.end());
    EXPECT_EQ(self->policy, ActivationPolicy::accessory);
    EXPECT_EQ(workspace->ownPid(), getpid());
    // The visit without a copy sees the kept list, and lets it go with the client list's change like it.
    const auto visited = [&] {
        std::vector<RunningApp> seen;
        workspace->forEachRunningApp([&](const RunningApp& app) { seen.push_back(app); });
        return seen;
    };
    EXPECT_EQ(visited(), apps);

    client->kill();
    EXPECT_TRUE(test::waitUntil([&] { return sawEvent(WorkspaceEvent::appTerminated, pid); }));
    EXPECT_FALSE(workspace->app(pid));
    const auto after = visited();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const RunningApp& app) { return app.pid == pid; }));
}

TEST_F(LinuxWorkspaceTest, TheKeptAppsAreReadAgainWhenAWindowRenamesItsClass) {
    TestClient client(0x808080, {40, 40, 100, 100}, "grey");
    ASSERT_TRUE(test::waitUntil([&] { return sawEvent(WorkspaceEvent::appLaunched, client.pid()); }));
    // The program's window list watches the properties of the windows it lists; this connection does the same.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->raw(), client.window(), XCB_CW_EVENT_MASK, &propertyChanges);
    x->flush();
    const auto nameOf = [&] {
        for (const RunningApp& app : workspace->runningApps())
            if (app.pid == client.pid())
                return app.name;
        return std::string();
    };
    ASSERT_EQ(nameOf(), "TestClient");
    // Another app's window coming leaves the first described as it was; the new one is described.
    TestClient other(0x505050, {200, 40, 100, 100}, "other", "normal", "OtherClient");
    const auto listed = [&](pid_t pid, const std::string& name) {
        const auto apps = workspace->runningApps();
        return std::any_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == pid && a.name == name; });
    };
    ASSERT_TRUE(test::waitUntil([&] { return listed(other.pid(), "OtherClient"); }));
    EXPECT_EQ(nameOf(), "TestClient");
    ASSERT_EQ(test::run({"xprop", "-id", std::to_string(client.window()), "-f", "WM_CLASS", "8s", "-set", "WM_CLASS",
                         "Renamed"}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return nameOf() == "Renamed"; }));
    EXPECT_TRUE(listed(other.pid(), "OtherClient"));
}

TEST_F(LinuxWorkspaceTest, AWindowListedWithoutAProcessIsAskedAgainOnceItNamesOne) {
    TestClient client(0x808080, {40, 40, 100, 100}, "anonymous", "nopid");
    const auto listed = [&] {
        const auto apps = workspace->runningApps();
        return std::any_of(apps.begin(), apps.end(), [&](const RunningApp& app) { return app.pid == client.pid(); });
    };
    // Listed, it names no process: no app, and it is not asked again on each read.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto clients = x->cardinals(x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return clients && std::count(clients->begin(), clients->end(), client.window()) == 1;
    }));
    EXPECT_FALSE(listed());
    // The program's window list watches the properties of the windows it lists; this connection does the same.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->raw(), client.window(), XCB_CW_EVENT_MASK, &propertyChanges);
    x->flush();
    ASSERT_EQ(test::run({"xprop", "-id", std::to_string(client.window()), "-f", "_NET_WM_PID", "32c", "-set",
                         "_NET_WM_PID", std::to_string(client.pid())}),
              0);
    EXPECT_TRUE(test::waitUntil(listed));
}

TEST_F(LinuxWorkspaceTest, ActivationMakesAnAppFrontmostAndIsAnnounced) {
    TestClient first(0x404040, {40, 40, 100, 100}, "first");
    TestClient second(0x606060, {200, 40, 100, 100}, "second");
    ASSERT_TRUE(test::waitUntil([&] {
        return sawEvent(WorkspaceEvent::appLaunched, first.pid()) && sawEvent(WorkspaceEvent::appLaunched, second.pid());
    }));
    for (const TestClient* client : {&first, &second}) {
        ASSERT_TRUE(workspace->activate(client->pid()));
        EXPECT_TRUE(test::waitUntil([&] {
            const auto front = workspace->frontmostApp();
            return front && front->pid == client->pid() && sawEvent(WorkspaceEvent::appActivated, client->pid());
        }));
    }
    EXPECT_FALSE(workspace->activate(999999));
}

TEST_F(LinuxWorkspaceTest, UrlsThatWouldReadAsOptionsAreRefused) {
    for (const std::string url : {"", "-h", "--help"})
        EXPECT_FALSE(workspace->openURL(url)) << url;
}

} // namespace
} // anonymous namespace
} // namespace nokto
