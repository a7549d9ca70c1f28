#pragma once

// Accessibility (src/accessibility/): raising windows and reading text fields through the desktop's
// accessibility tree. `AccessibilityActions` is what the hub asks of it; the hub follows the desktop's
// accessibility switch in src/hub/ControllerAccessibilitySwitch.cpp.

#include "common/WindowInfo.h"
// The element tree's record is the lighting's, which tells heads-up windows apart with it.
#include "edges/HUDTree.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace nokto {

// How far a raise goes: the window alone, or its app brought to the front as well.
enum class RaiseKind { windowOnly, withApp };

// What the hub reads and does through other apps' accessibility: element trees of windows, raising a
// window, focusing a text field, and asking for the permission. `NoAccessibilityActions` reads nothing,
// raises nothing and finds no text field.
class AccessibilityActions {
public:
    virtual ~AccessibilityActions() = default;

    // The element tree of the process's window at these bounds, read within the deadline.
    virtual std::optional<HUDNode> hudWindowTree(std::int32_t pid, const WindowRect& bounds) = 0;
    // Raises another app's window, and with `withApp` brings its app forward. False when no element matches.
    virtual bool raiseWindow(const WindowInfo& window, RaiseKind kind) = 0;
    virtual void askPermission() = 0;
    // Looks off the main thread for a text-entry control of the process's window under the point
    // (window-server coordinates), focuses and presses it; `done` runs on the main thread with the control,
    // or with none.
    virtual void focusTextFieldAt(std::int32_t pid, const WindowRect& bounds, WindowPoint point,
                                  std::function<void(std::optional<AXElement>)> done) = 0;
    // Focuses a control found before once more, off the main thread.
    virtual void refocusTextField(AXElement field) = 0;
};

class NoAccessibilityActions : public AccessibilityActions {
public:
    std::optional<HUDNode> hudWindowTree(std::int32_t, const WindowRect&) override { return std::nullopt; }
    bool raiseWindow(const WindowInfo&, RaiseKind) override { return false; }
    void askPermission() override {}
    void focusTextFieldAt(std::int32_t, const WindowRect&, WindowPoint,
                          std::function<void(std::optional<AXElement>)> done) override {
        if (done)
            done(std::nullopt);
    }
    void refocusTextField(AXElement) override {}
};

} // namespace nokto
