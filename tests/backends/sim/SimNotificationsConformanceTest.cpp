/*
 * Runs the shared notification tests against the simulated bus, which belongs to one fixed user
 * and delivers through a virtual run loop.
 */
#include "backends/sim/SimNotifications.h"
#include "backends/sim/SimRunLoop.h"
#include "support/NotificationsConformance.h"

namespace nokto::test {
namespace {
namespace sim_notifications_conformance_test {

struct SimNotificationsBackend {
    static constexpr uid_t user = 1000;
    SimRunLoop loop;
    SimNotifications notifications{loop, user};

    Notifications& bus() { return notifications; }
    uid_t ownUid() const { return user; }
    void sendFromOutside(const std::string& name, const std::string& payload, Sender sender) {
        // The sender's uid is what tells the two kinds apart: 1000 is our user, and 1001 stands
        // for anybody else.
        notifications.deliver({name, payload, sender == Sender::ourUser ? user : user + 1});
    }
    bool waitUntil(const std::function<bool()>& done) {
        loop.runUntilIdle();
        return done();
    }
    void settle() { loop.runUntilIdle(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, NotificationsConformance, SimNotificationsBackend);

} // namespace
} // anonymous namespace
} // namespace nokto::test
