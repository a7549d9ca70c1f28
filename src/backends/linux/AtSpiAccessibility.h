#pragma once

#include "platform/Accessibility.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

namespace nokto {

class XConnection;

// Other apps' accessibility over AT-SPI2 (the accessibility bus, reached through the session bus), joined
// with X11 for windows. See AtSpiAccessibility.cpp for the role table and what each attribute reads.
class AtSpiAccessibility final : public Accessibility {
public:
    explicit AtSpiAccessibility(XConnection& connection);
    ~AtSpiAccessibility() override;

    bool isTrusted() override;
    AXElement applicationElement(pid_t pid) override;
    AXRead readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) override;
    AXHit elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) override;
    AXStatus performAction(AXElement element, const std::string& action, Seconds timeout) override;

private:
    bool probeTrust();
    void startTrustProbe();

    struct State;
    std::unique_ptr<State> m_state;

    // Trust is asked for every second by the status item and the settings views on the main thread, and
    // a hung accessibility bus would stall each ask for the probe's time-out: the first ask probes, later
    // asks answer the last probe's result and start a fresh probe in the background once a second.
    std::mutex m_trustLock;
    std::thread m_trustProbe;
    std::atomic<bool> m_trusted{false};
    std::atomic<bool> m_probing{false};
    std::optional<std::chrono::steady_clock::time_point> m_lastTrustProbe;
};

} // namespace nokto
