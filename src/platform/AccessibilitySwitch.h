#pragma once

#include <functional>
#include <string>

namespace nokto {

// How turning the desktop's accessibility on ended: whether it reads as on afterwards, and what went wrong on
// the way (empty when nothing did).
struct AccessibilitySwitchOutcome {
    bool on = false;
    std::string problem;
};

// The desktop's accessibility switch, turned on when the person asks ("Allow…"): the service is started where
// it does not run, switched on and read again. `done` is told once, on the main thread.
class AccessibilitySwitch {
public:
    virtual ~AccessibilitySwitch() = default;
    virtual void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) = 0;
};

// Where the switch cannot be reached: every request ends as refused.
class NoAccessibilitySwitch final : public AccessibilitySwitch {
public:
    void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) override {
        done({false, "the desktop's accessibility cannot be switched on here"});
    }
};

} // namespace nokto
