#pragma once

// What every message bus between the program and its tool must do alike, run against each backend. A
// backend's test instantiates `NotificationsConformance` with a fixture type that provides:
//   Notifications& bus();
//   uid_t ownUid();
//   // Sends as another process would and returns once the bus has handled it (delivered or dropped).
//   void sendFromOutside(const std::string& name, const std::string& payload, Sender sender);
//   bool waitUntil(const std::function<bool()>& done); // runs the backend until `done`
//   void settle();                                      // runs what is already due

#include "platform/Notifications.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nokto::test {

enum class Sender { ourUser, otherUser };

template <typename Fixture>
class NotificationsConformance : public ::testing::Test {
protected:
    Fixture backend;
};

TYPED_TEST_SUITE_P(NotificationsConformance);

TYPED_TEST_P(NotificationsConformance, OutsideMessagesArriveWithTheirSender) {
    auto& backend = this->backend;
    const std::vector<std::string> payloads = {"hello", "", "two words \xc3\xb1"};
    std::vector<DistributedNotification> news;
    std::vector<DistributedNotification> status;
    backend.bus().observe("local.umbrafold.news", [&](const DistributedNotification& n) { news.push_back(n); });
    backend.bus().observe("local.umbrafold.status", [&](const DistributedNotification& n) { status.push_back(n); });
    for (const std::string& payload : payloads) {
        SCOPED_TRACE(payload);
        news.clear();
        backend.sendFromOutside("local.umbrafold.news", payload, Sender::ourUser);
        ASSERT_TRUE(backend.waitUntil([&] { return !news.empty(); }));
        EXPECT_EQ(news.front().name, "local.umbrafold.news");
        EXPECT_EQ(news.front().payload, payload);
        EXPECT_EQ(news.front().senderUid, backend.ownUid());
    }
    backend.settle();
    EXPECT_TRUE(status.empty());
}

TYPED_TEST_P(NotificationsConformance, MessagesOfAnotherUserAreDropped) {
    auto& backend = this->backend;
    std::vector<std::string> heard;
    backend.bus().observe("local.umbrafold.claude", [&](const DistributedNotification& n) { heard.push_back(n.payload); });
    backend.sendFromOutside("local.umbrafold.claude", "intruder", Sender::otherUser);
    backend.settle();
    EXPECT_TRUE(heard.empty());
    backend.sendFromOutside("local.umbrafold.claude", "friend", Sender::ourUser);
    ASSERT_TRUE(backend.waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"friend"});
}

TYPED_TEST_P(NotificationsConformance, OwnPostsReachObserversUntilUnsubscribed) {
    auto& backend = this->backend;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
    backend.bus().observe("local.umbrafold.status", [&](const DistributedNotification& n) { kept.push_back(n.payload); });
    const SubscriptionId id =
        backend.bus().observe("local.umbrafold.status", [&](const DistributedNotification& n) { dropped.push_back(n.payload); });
    backend.bus().post("local.umbrafold.status", "first");
    ASSERT_TRUE(backend.waitUntil([&] { return !kept.empty() && !dropped.empty(); }));
    backend.bus().unsubscribe(id);
    backend.bus().post("local.umbrafold.status", "second");
    ASSERT_TRUE(backend.waitUntil([&] { return kept.size() == 2; }));
    backend.settle();
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(dropped, std::vector<std::string>{"first"});
}

REGISTER_TYPED_TEST_SUITE_P(NotificationsConformance, OutsideMessagesArriveWithTheirSender,
                            MessagesOfAnotherUserAreDropped, OwnPostsReachObserversUntilUnsubscribed);

} // namespace nokto::test
