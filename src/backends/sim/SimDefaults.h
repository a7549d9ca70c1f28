#pragma once

#include "platform/CoalescedNotice.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"

#include <map>

namespace nokto {

// The settings store of the simulated desktop, held in memory. Change notices are posted to the run loop,
// one per burst of writes, as the real store delivers them.
class SimDefaults final : public Defaults {
public:
    explicit SimDefaults(RunLoop& runLoop) : m_changes(runLoop) {}

    Value value(const std::string& key) const override;
    void readValue(const std::string& key, const std::function<void(const Value&)>& read) const override;
    void set(const std::string& key, const Value& value) override;
    void remove(const std::string& key) override;
    std::vector<std::string> keys() const override;
    SubscriptionId onChange(std::function<void()> handler) override { return m_changes.subscribe(std::move(handler)); }
    void unsubscribe(SubscriptionId id) override { m_changes.unsubscribe(id); }

    // A write by another process: stored and announced like any change.
    void setExternally(const std::string& key, const Value& value) { set(key, value); }

private:
    std::map<std::string, Value> m_values;
    CoalescedNotice m_changes;
};

} // namespace nokto
