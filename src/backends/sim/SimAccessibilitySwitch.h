#pragma once

#include "backends/sim/SimAccessibility.h"
#include "backends/sim/SimRunLoop.h"
#include "platform/AccessibilitySwitch.h"

namespace nokto {

// The simulated desktop's accessibility switch: a request turns the sim's accessibility on a step later, as
// the desktop's service answers over the bus; refused, it stays off and the answer says why.
class SimAccessibilitySwitch final : public AccessibilitySwitch {
public:
    SimAccessibilitySwitch(SimAccessibility& accessibility, SimRunLoop& runLoop)
        : m_accessibility(accessibility), m_runLoop(runLoop) {}

    void setSwitchable(bool switchable) { m_switchable = switchable; }
    int requests() const { return m_requests; }

    void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) override {
        ++m_requests;
        m_runLoop.post([this, done = std::move(done)] {
            if (m_switchable)
                m_accessibility.setEnabled(true);
            const bool on = m_accessibility.isEnabled();
            done({on, on ? "" : "the accessibility bus did not answer"});
        });
    }

private:
    SimAccessibility& m_accessibility;
    SimRunLoop& m_runLoop;
    bool m_switchable = true;
    int m_requests = 0;
};

} // namespace nokto
