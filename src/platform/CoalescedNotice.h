#pragma once

#include "platform/RunLoop.h"
#include "platform/Subscribers.h"

#include <functional>
#include <memory>

namespace nokto {

// A change notice delivered once per burst of changes, as the system sends one notice after a reconfiguration:
// every `announce` made before the posted delivery runs is folded into it. Handlers never run inside the call
// that made the change, and a delivery still pending when the notice is destroyed is dropped.
class CoalescedNotice {
public:
    // Hands one piece of work to the main thread's event loop, to run after the current event.
    using Post = std::function<void(std::function<void()>)>;

    explicit CoalescedNotice(RunLoop& runLoop);
    explicit CoalescedNotice(Post post);
    CoalescedNotice(const CoalescedNotice&) = delete;
    CoalescedNotice& operator=(const CoalescedNotice&) = delete;

    SubscriptionId subscribe(std::function<void()> handler) { return m_subscribers.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) { m_subscribers.unsubscribe(id); }

    // Something changed: posts a delivery unless one is already pending. An announce made while handlers run
    // posts the next delivery.
    void announce();

private:
    Post m_post;
    Subscribers<> m_subscribers;
    bool m_pending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
