/*
 * Checks a workspace's list of running apps and its events against client processes that the
 * backend starts and ends. Each test registers an event handler that records into a local vector,
 * causes a change, then polls until both the queried state and the recorded events agree. State
 * and event are allowed to arrive in either order.
 */
#pragma once

// What every workspace must do alike, run against each backend. A backend's test instantiates
// `WorkspaceConformance` with a fixture type that provides what `WindowListConformance` asks (addClient,
// clientPid, closeClient, waitUntil, settle; a client is another app's process with one window) and:
//   Workspace& workspace();

#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nokto::test {

template <typename Fixture>
class WorkspaceConformance : public ::testing::Test {
protected:
    // Fetches the list anew on each call, so it can serve as a waitUntil condition for both
    // arrival and departure.
    bool listed(pid_t pid) {
        const std::vector<RunningApp> apps = backend.workspace().runningApps();
        return std::any_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == pid; });
    }

    Fixture backend;
};

TYPED_TEST_SUITE_P(WorkspaceConformance);

TYPED_TEST_P(WorkspaceConformance, AppsComeAndGoWithTheirProcesses) {
    auto& backend = this->backend;
    std::vector<std::pair<WorkspaceEvent, pid_t>> events;
    // Registered before the client exists, so that its launch cannot be missed. An event that
    // comes without an app is recorded with pid 0.
    backend.workspace().onEvent([&](WorkspaceEvent e, const std::optional<RunningApp>& app) {
        events.push_back({e, app ? app->pid : 0});
    });
    const std::uint32_t client = backend.addClient({40, 60, 120, 90}, {0, 0, 1, 1});
    const pid_t pid = backend.clientPid(client);
    ASSERT_TRUE(backend.waitUntil([&] { return this->listed(pid); }));
    EXPECT_EQ(backend.workspace().app(pid)->pid, pid);
    // Counting the exact pair of event and pid ignores what other apps do in the meantime.
    EXPECT_TRUE(backend.waitUntil([&] {
        return std::count(events.begin(), events.end(), std::pair{WorkspaceEvent::appLaunched, pid}) == 1;
    }));

    backend.closeClient(client);
    EXPECT_TRUE(backend.waitUntil([&] { return !this->listed(pid); }));
    // Leaving the list is not enough: the end must also be announced under the same pid, although
    // the process has gone.
    EXPECT_TRUE(backend.waitUntil([&] {
        return std::count(events.begin(), events.end(), std::pair{WorkspaceEvent::appTerminated, pid}) == 1;
    }));

    // This program is always listed, as an app without a place among the switchable ones.
    const std::optional<RunningApp> own = backend.workspace().app(backend.workspace().ownPid());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->policy, ActivationPolicy::accessory);
    EXPECT_TRUE(this->listed(backend.workspace().ownPid()));
}

TYPED_TEST_P(WorkspaceConformance, ActivatingAnAppMakesItFrontmostAndIsAnnounced) {
    auto& backend = this->backend;
    const pid_t first = backend.clientPid(backend.addClient({40, 60, 120, 90}, {1, 0, 0, 1}));
    const pid_t second = backend.clientPid(backend.addClient({240, 60, 120, 90}, {0, 1, 0, 1}));
    ASSERT_TRUE(backend.waitUntil([&] { return this->listed(first) && this->listed(second); }));
    // Registered after both apps are listed, since only the activations requested below matter
    // here.
    std::vector<pid_t> activated;
    backend.workspace().onEvent([&](WorkspaceEvent e, const std::optional<RunningApp>& app) {
        if (e == WorkspaceEvent::appActivated && app)
            activated.push_back(app->pid);
    });
    // Starting with the app added first forces a change, as the second one's window was mapped in
    // front; returning to it shows that an app can be activated again.
    for (pid_t pid : {first, second, first}) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(backend.workspace().activate(pid));
        // The last announcement must name this app. In the third round the first app's earlier
        // entry does not count, because the second app's entry follows it.
        EXPECT_TRUE(backend.waitUntil([&] {
            const std::optional<RunningApp> front = backend.workspace().frontmostApp();
            return front && front->pid == pid && !activated.empty() && activated.back() == pid;
        }));
    }
}

REGISTER_TYPED_TEST_SUITE_P(WorkspaceConformance, AppsComeAndGoWithTheirProcesses,
                            ActivatingAnAppMakesItFrontmostAndIsAnnounced);

} // namespace nokto::test
