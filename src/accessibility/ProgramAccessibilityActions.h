#pragma once

#include "accessibility/AccessibilityActions.h"
#include "platform/Platform.h"

#include <memory>

namespace nokto {

// The program's reads and actions on other apps' windows: element trees through the platform's
// accessibility, raising through the window manager (the window restacked above the others, its app
// activated), and a clicked text field focused and pressed on a queue of its own.
class ProgramAccessibilityActions final : public AccessibilityActions {
public:
    explicit ProgramAccessibilityActions(const Platform& platform);
    ~ProgramAccessibilityActions() override;

    // The first of the app's windows at these bounds whose tree reads in full within 0.25 s.
    std::optional<HUDNode> hudWindowTree(std::int32_t pid, const WindowRect& bounds) override;
    bool raiseWindow(const WindowInfo& window, RaiseKind kind) override;
    // The desktop asks no permission of its own: the accessibility bus answers or it does not.
    void askPermission() override {}
    void focusTextFieldAt(std::int32_t pid, const WindowRect& bounds, WindowPoint point,
                          std::function<void(std::optional<AXElement>)> done) override;
    void refocusTextField(AXElement field) override;

private:
    Accessibility& m_ax;
    const Clock& m_clock;
    WindowList& m_windowList;
    Workspace& m_workspace;
    RunLoop& m_runLoop;
    std::unique_ptr<TaskQueue> m_queue; // "umbrafold.ax"
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
