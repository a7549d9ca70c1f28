#pragma once

#include "platform/Defaults.h"

#include <atomic>
#include <optional>
#include <string>

namespace nokto {

// Whether the running copy takes an automation URL that a later launch hands it over the session bus. It is
// asked on the bus's own thread, before the URL is queued and without waiting for the main thread, so it
// keeps a copy of "allowURLAutomation" that follows the settings on the main thread. A refused URL still
// reaches the program, which logs it and opens its settings where automation is turned on; the launch is
// told why, to say it on the terminal and fail.
class HandoverGate {
public:
    // `settingsFile` is named in the refusal, as the other place automation can be turned on.
    HandoverGate(Defaults& defaults, std::string settingsFile);
    ~HandoverGate();
    HandoverGate(const HandoverGate&) = delete;
    HandoverGate& operator=(const HandoverGate&) = delete;

    // One line saying why `url` is refused, without the program's name; none when it is taken.
    std::optional<std::string> refusal(const std::string& url) const;

private:
    Defaults& m_defaults;
    std::string m_settingsFile;
    std::atomic<bool> m_allowed;
    SubscriptionId m_subscription;
};

} // namespace nokto
