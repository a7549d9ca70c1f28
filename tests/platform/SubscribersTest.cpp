/*
 * Checks a list of handlers that is told in subscription order and may be changed, or even
 * destroyed, by a handler while a delivery is running. Ids returned by subscribe are the only way
 * these tests take a handler out again.
 */
#include "platform/Subscribers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace subscribers_test {

TEST(SubscribersTest, TellsHandlersInSubscriptionOrderWithTheArguments) {
    Subscribers<int, const std::string&> subscribers;
    std::vector<std::string> told;
    subscribers.subscribe([&](int n, const std::string& s) { told.push_back("a" + std::to_string(n) + s); });
    const SubscriptionId b =
        subscribers.subscribe([&](int n, const std::string& s) { told.push_back("b" + std::to_string(n) + s); });
    subscribers.subscribe([&](int n, const std::string& s) { told.push_back("c" + std::to_string(n) + s); });
    subscribers.notify(1, "x");
    subscribers.unsubscribe(b);
    subscribers.notify(2, "y");
    EXPECT_EQ(told, (std::vector<std::string>{"a1x", "b1x", "c1x", "a2y", "c2y"}));
}

TEST(SubscribersTest, ChangesMadeDuringADeliveryApplyToLaterHandlersAndRounds) {
    Subscribers<> subscribers;
    std::vector<std::string> told;
    // The ids are declared first and captured by reference, because a handler's id is known only
    // once subscribe has returned.
    SubscriptionId self = 0;
    SubscriptionId later = 0;
    // The first handler removes itself and the third, and adds a fourth.
    self = subscribers.subscribe([&] {
        told.push_back("first");
        subscribers.unsubscribe(self);
        subscribers.unsubscribe(later);
        subscribers.subscribe([&] { told.push_back("added"); });
    });
    subscribers.subscribe([&] { told.push_back("second"); });
    later = subscribers.subscribe([&] { told.push_back("removed"); });

    subscribers.notify();
    // The third handler was removed before its turn and is skipped, while the added one waits for
    // the next round.
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
    told.clear();
    subscribers.notify();
    // The first handler is gone, so nothing adds a further handler and "added" appears once.
    EXPECT_EQ(told, (std::vector<std::string>{"second", "added"}));
}

TEST(SubscribersTest, StopsWhenAHandlerEndsTheList) {
    auto subscribers = std::make_unique<Subscribers<>>();
    int after = 0;
    // Destroys the list from within its own notify, which must then return without touching its
    // members or the next handler.
    subscribers->subscribe([&] { subscribers.reset(); });
    subscribers->subscribe([&] { ++after; });
    subscribers->notify();
    EXPECT_EQ(subscribers, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(SubscribersTest, IdsAreNeverReused) {
    Subscribers<> subscribers;
    const SubscriptionId first = subscribers.subscribe([] {});
    subscribers.unsubscribe(first);
    EXPECT_TRUE(subscribers.empty());
    // A fresh id means that an old one kept by mistake cannot remove somebody else's handler.
    EXPECT_NE(subscribers.subscribe([] {}), first);
    EXPECT_FALSE(subscribers.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
