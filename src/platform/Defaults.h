#pragma once

#include "platform/Subscription.h"
#include "platform/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace nokto {

// The settings store: one typed value per key. Values keep their type; a reader that expects another type
// must treat the value as absent.
class Defaults {
public:
    virtual ~Defaults() = default;
    // The stored value, missing when there is none.
    virtual Value value(const std::string& key) const = 0;
    // Hands the stored value (missing when there is none) to `read` where the store keeps it, so that a
    // reader that only looks at it copies nothing. The value is good only during the call.
    virtual void readValue(const std::string& key, const std::function<void(const Value&)>& read) const {
        read(value(key));
    }
    virtual void set(const std::string& key, const Value& value) = 0;
    virtual void remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() const = 0;
    // Told on the main thread after any change, the program's own writes included.
    virtual SubscriptionId onChange(std::function<void()> handler) = 0;
    virtual void unsubscribe(SubscriptionId id) = 0;
};

} // namespace nokto
