/*
 * A pending flag lets one posted delivery serve every announcement made before it runs.
 */
#include "platform/CoalescedNotice.h"

namespace nokto {

CoalescedNotice::CoalescedNotice(RunLoop& runLoop)
    : m_post([&runLoop](std::function<void()> work) { runLoop.post(std::move(work)); }) {}

CoalescedNotice::CoalescedNotice(Post post) : m_post(std::move(post)) {}

void CoalescedNotice::announce() {
    if (m_pending)
        return;
    m_pending = true;
    std::weak_ptr<bool> alive = m_alive;
    m_post([this, alive] {
        // `this` may already be destroyed, so no member is touched before this check.
        if (alive.expired())
            return;
        // Cleared before notifying, or a handler's own announce would be dropped.
        m_pending = false;
        m_subscribers.notify();
    });
}

} // namespace nokto
