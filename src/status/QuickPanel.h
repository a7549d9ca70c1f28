#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"

namespace nokto {

// What the status item asks of the quick panel. `NoQuickPanel` is never shown and opens nothing.
class QuickPanel {
public:
    virtual ~QuickPanel() = default;

    // Shown as a panel under the status item or standalone.
    virtual bool isShown() const = 0;
    virtual void close() = 0;
    // Opens under the status item's rectangle.
    virtual void showAnchored(const Rect& item) = 0;
    // Opens on its own, where it can be seen without the item.
    virtual void showStandalone() = 0;
    // Shows the program's state anew while open.
    virtual void refresh() = 0;
    // Uptime of the last close; -10 before any, so the first click is never taken for the closing one.
    virtual Seconds lastClosedAt() const = 0;
};

class NoQuickPanel : public QuickPanel {
public:
    bool isShown() const override { return false; }
    void close() override {}
    void showAnchored(const Rect&) override {}
    void showStandalone() override {}
    void refresh() override {}
    Seconds lastClosedAt() const override { return -10; }
};

} // namespace nokto
