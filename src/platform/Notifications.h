#pragma once

#include "platform/Subscription.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace nokto {

// A message broadcast between programs of the same user, with a text payload ("" when there is none).
struct DistributedNotification {
    std::string name;    // for example "local.umbrafold.news"
    std::string payload;
    uid_t senderUid = 0; // checked by the backend: only our own user's messages are delivered
    // False when the message carried no text (another type of argument): handled as one without object.
    bool payloadIsText = true;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void post(const std::string& name, const std::string& payload) = 0;
    // Told on the main thread for each message of that name sent by a process of our own user.
    virtual SubscriptionId observe(const std::string& name,
                                   std::function<void(const DistributedNotification&)> handler) = 0;
    virtual void unsubscribe(SubscriptionId id) = 0;
};

} // namespace nokto
