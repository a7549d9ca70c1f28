#pragma once

#include <functional>

namespace nokto {

// The input views of the overlay report and cancel a single click that waits for its mouse-up, and run
// work only once such a click is resolved, so a window is never taken away between press and release.
class OverlayInputTracking {
public:
    virtual ~OverlayInputTracking() = default;
    virtual bool hasPendingClick() const = 0;
    // Forgets the waiting click and drops the queued actions without running them.
    virtual void cancelPendingClick() = 0;
    // Runs the action now when no click waits, else once the click is resolved.
    virtual void runAfterClick(std::function<void()> action) = 0;
};

} // namespace nokto
