/*
 * Checks a notice that merges announcements: announce posts one delivery to the event loop and
 * further calls add nothing until that delivery runs. Handlers therefore run after the current
 * event, not inside announce.
 */
#include "platform/CoalescedNotice.h"

#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace nokto {
namespace {
namespace coalesced_notice_test {

TEST(CoalescedNoticeTest, ABurstOfAnnouncesIsOneDeliveryAfterTheCurrentEvent) {
    SimRunLoop loop;
    CoalescedNotice notice(loop);
    int told = 0;
    notice.subscribe([&] { ++told; });
    notice.announce();
    notice.announce();
    notice.announce();
    EXPECT_EQ(told, 0);
    loop.runUntilIdle();
    EXPECT_EQ(told, 1);
    notice.announce();
    loop.runUntilIdle();
    EXPECT_EQ(told, 2);
}

TEST(CoalescedNoticeTest, AnAnnounceWhileHandlersRunPostsTheNextDelivery) {
    SimRunLoop loop;
    CoalescedNotice notice(loop);
    int told = 0;
    notice.subscribe([&] {
        // Only the first round announces again; without this condition runUntilIdle would never
        // finish.
        if (++told == 1)
            notice.announce();
    });
    notice.announce();
    // Runs a single queued item, so the first delivery can be seen apart from the one it posts.
    loop.runNext();
    EXPECT_EQ(told, 1);
    loop.runUntilIdle();
    EXPECT_EQ(told, 2);
}

TEST(CoalescedNoticeTest, APendingDeliveryIsDroppedWithTheNotice) {
    SimRunLoop loop;
    int told = 0;
    auto notice = std::make_unique<CoalescedNotice>(loop);
    notice->subscribe([&] { ++told; });
    notice->announce();
    // The delivery is still queued here and must not reach into the destroyed notice.
    notice.reset();
    loop.runUntilIdle();
    EXPECT_EQ(told, 0);
}

TEST(CoalescedNoticeTest, PostsThroughTheGivenEventLoop) {
    std::vector<std::function<void()>> queued;
    CoalescedNotice notice([&](std::function<void()> work) { queued.push_back(std::move(work)); });
    int told = 0;
    const SubscriptionId id = notice.subscribe([&] { ++told; });
    notice.announce();
    notice.announce();
    ASSERT_EQ(queued.size(), 1u);
    queued.front()();
    EXPECT_EQ(told, 1);
    notice.unsubscribe(id);
    notice.announce();
    // An announcement is posted even with no handler left; running it tells nobody.
    ASSERT_EQ(queued.size(), 2u);
    queued.back()();
    EXPECT_EQ(told, 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
