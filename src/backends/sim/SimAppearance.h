#pragma once

#include "platform/Appearance.h"
#include "platform/RunLoop.h"
#include "platform/Subscribers.h"

#include <memory>

namespace nokto {

// The simulated desktop's appearance preferences, all off at first. A test scripts them; a change is
// announced by a notice posted to the run loop, as the desktop would send it.
class SimAppearance final : public Appearance {
public:
    explicit SimAppearance(RunLoop& runLoop) : m_runLoop(runLoop) {}
    ~SimAppearance() override { *m_alive = false; }
    SimAppearance(const SimAppearance&) = delete;
    SimAppearance& operator=(const SimAppearance&) = delete;

    AppearanceFlags flags() const override { return m_flags; }
    SubscriptionId onChange(std::function<void()> handler) override { return m_handlers.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) override { m_handlers.unsubscribe(id); }

    // Sets every flag; a change posts one notice.
    void setFlags(const AppearanceFlags& flags) {
        if (flags == m_flags)
            return;
        m_flags = flags;
        std::weak_ptr<bool> alive = m_alive;
        m_runLoop.post([alive, this] {
            if (auto a = alive.lock(); a && *a)
                m_handlers.notify();
        });
    }
    void setReducesMotion(bool on) {
        AppearanceFlags f = m_flags;
        f.reduceMotion = on;
        setFlags(f);
    }

private:
    RunLoop& m_runLoop;
    AppearanceFlags m_flags;
    Subscribers<> m_handlers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
