#include "backends/linux/LinuxWorkspace.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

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

    // Waits until the client list holds the window or not, then hands out what the workspace was told.
    bool settle(xcb_window_t window, bool listed) {
        const bool done = test::waitUntil([&] {
            const auto clients = x->cardinals(x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
            return clients && (std::count(clients->begin(), clients->end(), window) == 1) == listed;
        });
        x->dispatchPending();
        return done;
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

TEST_F(LinuxWorkspaceTest, AnAppIsReadFromItsFirstWindowWhileOtherWindowsComeAndGo) {
    // Windows of this process with classes of their own, made on a connection of their own so each can go
    // while the others stay.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    xcb_connection_t* other = owner.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const std::uint32_t self = std::uint32_t(getpid());
    const auto make = [&](const std::string& windowClass) {
        const xcb_window_t window = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root, 40, 40, 100, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &self);
        std::string classes = "instance";
        classes += '\0';
        classes += windowClass;
        classes += '\0';
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(classes.size()), classes.data());
        xcb_map_window(other, window);
        xcb_flush(other);
        return window;
    };
    const auto nameOfSelf = [&] {
        const auto app = workspace->app(getpid());
        return app ? app->name : std::string();
    };
    const xcb_window_t first = make("FirstClass");
    ASSERT_TRUE(settle(first, true));
    EXPECT_EQ(nameOfSelf(), "FirstClass");
    // Windows coming after it, of this app or another, leave the app as its first window names it.
    const xcb_window_t second = make("SecondClass");
    TestClient stranger(0x505050, {200, 40, 100, 100}, "stranger");
    ASSERT_TRUE(settle(second, true));
    ASSERT_TRUE(settle(stranger.window(), true));
    EXPECT_EQ(nameOfSelf(), "FirstClass");
    // Its first window gone, the next one names it at once.
    xcb_destroy_window(other, first);
    xcb_flush(other);
    ASSERT_TRUE(settle(first, false));
    EXPECT_EQ(nameOfSelf(), "SecondClass");
}

TEST_F(LinuxWorkspaceTest, AnAppBackInFrontIsToldAsItsWindowNamesItThen) {
    std::vector<std::pair<pid_t, std::string>> activated;
    workspace->onEvent([&](WorkspaceEvent event, const std::optional<RunningApp>& app) {
        if (event == WorkspaceEvent::appActivated && app)
            activated.emplace_back(app->pid, app->name);
    });
    TestClient client(0x808080, {40, 40, 100, 100}, "grey");
    TestClient anonymous(0x404040, {200, 40, 100, 100}, "anonymous", "nopid");
    ASSERT_TRUE(test::waitUntil([&] { return sawEvent(WorkspaceEvent::appLaunched, client.pid()); }));
    // The program's window list watches the properties of the windows it lists; this connection does the
    // same.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->raw(), client.window(), XCB_CW_EVENT_MASK, &propertyChanges);
    x->flush();
    // Waits until the window is in front, then hands out what the workspace was told.
    const auto settleInFront = [&](xcb_window_t window) {
        const bool done = test::waitUntil([&] {
            const auto active = x->cardinals(x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
            return active && !active->empty() && active->front() == window;
        });
        x->dispatchPending();
        return done;
    };
    const auto activatedAs = [&](const std::string& name) {
        return std::count(activated.begin(), activated.end(), std::make_pair(client.pid(), name));
    };
    ASSERT_TRUE(workspace->activate(client.pid()));
    ASSERT_TRUE(settleInFront(client.window()));
    const auto toldBefore = activatedAs("TestClient");
    ASSERT_GE(toldBefore, 1);
    // A window that names no process comes in front: no app is.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = anonymous.window();
    message.type = x->atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    xcb_send_event(x->raw(), 0, x->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    x->flush();
    ASSERT_TRUE(settleInFront(anonymous.window()));
    // The app's window, renamed meanwhile, comes back in front: the app is told again, by its new name.
    ASSERT_EQ(test::run({"xprop", "-id", std::to_string(client.window()), "-f", "WM_CLASS", "8s", "-set",
                         "WM_CLASS", "Renamed"}),
              0);
    ASSERT_TRUE(workspace->activate(client.pid()));
    EXPECT_TRUE(test::waitUntil([&] { return activatedAs("Renamed") == 1; }));
    EXPECT_EQ(activatedAs("TestClient"), toldBefore);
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

TEST_F(LinuxWorkspaceTest, ABurstOfClientListChangesIsReadOnceWhenItHasBeenSeen) {
    const auto changes = std::make_shared<int>(0);
    const xcb_atom_t clientList = x->atom("_NET_CLIENT_LIST");
    const SubscriptionId counting = x->addListener([changes, clientList, root = x->root()](const xcb_generic_event_t& event) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if ((event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property.window == root &&
            property.atom == clientList)
            ++*changes;
    });
    const int& listChanges = *changes;
    // Windows of this process made on a connection of their own, all taken on by the window manager while
    // the workspace's connection hands out nothing: their notices wait there as one burst.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t* other = owner.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const std::uint32_t pid = std::uint32_t(getpid());
    std::vector<xcb_window_t> made;
    for (int i = 0; i < 12; ++i) {
        const xcb_window_t window = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root, std::int16_t(20 + i * 30), 40, 100, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        xcb_map_window(other, window);
        made.push_back(window);
    }
    xcb_flush(other);
    const auto allListed = [&] {
        const auto listed = x->cardinals(x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return listed && std::all_of(made.begin(), made.end(), [&](xcb_window_t window) {
                   return std::count(listed->begin(), listed->end(), window) == 1;
               });
    };
    // Asked without handing out events; the window manager takes them on within moments.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!allListed() && std::chrono::steady_clock::now() < deadline)
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    ASSERT_TRUE(allListed());
    ASSERT_EQ(listChanges, 0);

    const unsigned before = xcb_no_operation(x->raw()).sequence;
    x->dispatchPending();
    const unsigned requests = xcb_no_operation(x->raw()).sequence - before - 1;
    ASSERT_GE(listChanges, 2) << "the window manager set the list more than once";
    // The list once, each new window's process, the new app's class, and the window in front with its class;
    // not the list again for every change of it.
    EXPECT_LE(requests, made.size() + 4) << listChanges << " changes of the client list";
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(WorkspaceEvent::appLaunched, getpid())), 1);

    owner.reset(); // its windows go with it
    EXPECT_TRUE(test::waitUntil([&] { return sawEvent(WorkspaceEvent::appTerminated, getpid()); }));
    x->removeListener(counting);
}

TEST_F(LinuxWorkspaceTest, PacedALaunchAndTheAppInFrontAreToldAfterTheRestInsteadOfWaitedForAtTheBurstsEnd) {
    x->setNoticesPaced(true);
    // A window of this process made on a connection of its own and taken on by the window manager while the
    // workspace's connection hands out nothing: its notices wait there as one burst.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    xcb_connection_t* other = owner.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const std::uint32_t pid = std::uint32_t(getpid());
    const xcb_window_t window = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root, 40, 40, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(other, window);
    xcb_flush(other);
    const auto inFront = [&] {
        const auto active = x->cardinals(x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        return active && !active->empty() && active->front() == window;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!inFront() && std::chrono::steady_clock::now() < deadline)
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    ASSERT_TRUE(inFront());

    x->dispatchPending();
    EXPECT_TRUE(events.empty()) << "nothing is told before the answers come";
    EXPECT_TRUE(test::waitUntil([&] {
        return sawEvent(WorkspaceEvent::appLaunched, getpid()) && sawEvent(WorkspaceEvent::appActivated, getpid());
    })) << "both are told once the rest is over";
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(WorkspaceEvent::appLaunched, getpid())), 1);
}

TEST_F(LinuxWorkspaceTest, AnAppQuitsWithItsLastWindowAndWindowsComingOrGoingBesideItTellNothing) {
    // Windows of this process, made on a connection of their own so each can go while the others stay.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owner(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    xcb_connection_t* other = owner.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const auto make = [&](std::optional<std::uint32_t> pid) {
        const xcb_window_t window = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, window, root, 40, 40, 100, 80, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &*pid);
        xcb_map_window(other, window);
        xcb_flush(other);
        return window;
    };
    const auto told = [&](WorkspaceEvent event) {
        return std::count(events.begin(), events.end(), std::make_pair(event, getpid()));
    };
    const std::uint32_t self = std::uint32_t(getpid());

    const xcb_window_t first = make(self);
    ASSERT_TRUE(settle(first, true));
    ASSERT_TRUE(test::waitUntil([&] { return told(WorkspaceEvent::appLaunched) == 1; }));
    // A second window of the app, and one naming no process, come and go: no app came or went.
    const xcb_window_t second = make(self);
    const xcb_window_t anonymous = make(std::nullopt);
    ASSERT_TRUE(settle(second, true));
    ASSERT_TRUE(settle(anonymous, true));
    xcb_destroy_window(other, first);
    xcb_destroy_window(other, anonymous);
    xcb_flush(other);
    ASSERT_TRUE(settle(first, false));
    ASSERT_TRUE(settle(anonymous, false));
    EXPECT_EQ(told(WorkspaceEvent::appLaunched), 1);
    EXPECT_EQ(told(WorkspaceEvent::appTerminated), 0);
    // Its last window going, the app quits.
    xcb_destroy_window(other, second);
    xcb_flush(other);
    ASSERT_TRUE(settle(second, false));
    EXPECT_TRUE(test::waitUntil([&] { return told(WorkspaceEvent::appTerminated) == 1; }));
    EXPECT_EQ(told(WorkspaceEvent::appLaunched), 1);
}

TEST_F(LinuxWorkspaceTest, AppsQuitWhenTheClientListGoesAndLaunchAgainWhenItComesBack) {
    TestClient client(0x808080, {40, 40, 100, 100}, "grey");
    const auto told = [&](WorkspaceEvent event) {
        return std::count(events.begin(), events.end(), std::make_pair(event, client.pid()));
    };
    ASSERT_TRUE(test::waitUntil([&] { return told(WorkspaceEvent::appLaunched) == 1; }));
    // A window manager gone takes its client list with it: no app is known to have windows.
    ASSERT_EQ(test::run({"xprop", "-root", "-remove", "_NET_CLIENT_LIST"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return told(WorkspaceEvent::appTerminated) == 1; }));
    // The list written again (here as the window manager takes on another window) brings the app back.
    TestClient other(0x505050, {200, 40, 100, 100}, "other");
    EXPECT_TRUE(test::waitUntil([&] { return told(WorkspaceEvent::appLaunched) == 2; }));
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
