#pragma once

#include "overlay/OverlayInputTracking.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <functional>
#include <vector>

namespace nokto {

// The click catcher of a black panel: single, double and triple clicks, a single click optionally held
// until its mouse-up. The click count comes from the system; the view keeps no timer.
class BlackView final : public OverlayInputTracking {
public:
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::function<void()> onClick = [] {};
    std::function<void(Point)> onClickAt;
    std::function<bool(Point)> canClickAt;
    std::function<bool()> deferClickUntilMouseUp = [] { return false; };

    bool pendingClickAllowed = true;
    Point pendingClickPoint;
    bool pendingSingleClick = false;
    std::vector<std::function<void()>> afterClickActions;

    // Left-button events of the panel; other buttons are not handled.
    void handle(const MouseEvent& event);
    void mouseDown(const MouseEvent& event);
    void mouseUp(const MouseEvent& event);
    // Takes the queued actions, empties the queue, then runs them in order.
    void runAfterClickActions();

    bool hasPendingClick() const override { return pendingSingleClick; }
    void cancelPendingClick() override;
    void runAfterClick(std::function<void()> action) override;

private:
    void deliver(Point p);
};

} // namespace nokto
