#pragma once

#include "overlay/OverlayInputTracking.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"

#include <functional>
#include <optional>
#include <vector>

namespace nokto {

// The click catcher of a Custom cover: every click fires at its mouse-up, and work queued behind a pressed
// click waits for that release.
class CustomCoverView final : public OverlayInputTracking {
public:
    enum class ClickKind { single, double_, triple, ignore };
    struct Down {
        Point point;
        ClickKind kind = ClickKind::single;
        bool allowed = true;
    };

    std::function<bool(Point)> canClickAt;
    std::function<void(Point)> onClick = [](Point) {};
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::optional<Down> down;
    std::vector<std::function<void()>> afterClickActions;

    void handle(const MouseEvent& event);

    bool hasPendingClick() const override { return down.has_value(); }
    void cancelPendingClick() override;
    void runAfterClick(std::function<void()> action) override;

private:
    void runAfterClickActions();
};

} // namespace nokto
