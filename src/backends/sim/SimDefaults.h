#pragma once

#include "platform/Defaults.h"
#include "platform/RunLoop.h"

#include <map>

namespace nokto {

// The settings store of the simulated desktop, held in memory. Change notices are posted to the run loop,
// one per burst of writes, as the real store delivers them.
class SimDefaults final : public Defaults {
public:
    explicit SimDefaults(RunLoop& runLoop) : m_runLoop(runLoop), m_alive(std::make_shared<bool>(true)) {}
    ~SimDefaults() override { *m_alive = false; }

    Value value(const std::string& key) const override;
    void set(const std::string& key, const Value& value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    SubscriptionId onChange(std::function<void()> handler) override;
    void unsubscribe(SubscriptionId id) override;

    // A write by another process: stored and announced like any change.
    void setExternally(const std::string& key, const Value& value) { set(key, value); }

private:
    void announce();

    RunLoop& m_runLoop;
    std::map<std::string, Value> m_values;
    std::map<SubscriptionId, std::function<void()>> m_handlers;
    SubscriptionId m_nextId = 1;
    bool m_announcing = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
