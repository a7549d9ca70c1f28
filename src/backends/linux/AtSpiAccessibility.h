#pragma once

#include "platform/Accessibility.h"

#include <memory>

namespace nokto {

class XConnection;
class AccessibilityStatusWatch;
class AtSpiFocusWatch;

// Other apps' accessibility over AT-SPI2 (the accessibility bus, reached through the session bus), joined
// with X11 for windows. See AtSpiAccessibility.cpp for the role table and what each attribute reads.
class AtSpiAccessibility final : public Accessibility {
public:
    explicit AtSpiAccessibility(XConnection& connection);
    ~AtSpiAccessibility() override;

    bool isTrusted() override;
    bool isEnabled() const override;
    bool observeEnabled(std::function<void()> observer) override;
    void switchOn(std::function<void(AccessibilitySwitchOutcome)> done) override;
    AXElement applicationElement(pid_t pid) override;
    AXRead readAttributes(AXElement element, const std::vector<std::string>& names, Seconds timeout) override;
    AXHit elementAtPoint(AXElement application, WindowPoint point, Seconds timeout) override;
    AXStatus performAction(AXElement element, const std::string& action, Seconds timeout) override;
    // "AXPosition" of a window element; nothing else is writable here (no app has an enhanced interface).
    AXStatus writeAttribute(AXElement element, const std::string& name, const AXValue& value,
                            Seconds timeout) override;
    // "AXValue": whether the object offers its text for editing.
    std::optional<bool> isAttributeSettable(AXElement element, const std::string& name, Seconds timeout) override;

private:
    struct State;
    std::unique_ptr<AccessibilityStatusWatch> m_status;
    std::unique_ptr<AtSpiFocusWatch> m_focus; // outlives the state that reads it
    std::unique_ptr<State> m_state;
};

} // namespace nokto
