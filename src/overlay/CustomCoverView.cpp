/*
 * Records a left press with its point, kind and permission, and acts on it at the release. Work
 * passed to runAfterClick runs at once when no press is held and otherwise after the click's
 * callback, even if the click was not allowed or was ignored.
 */
#include "overlay/CustomCoverView.h"

namespace nokto {

void CustomCoverView::handle(const MouseEvent& event) {
    if (event.button != 0)
        return;
    if (event.kind == MouseEventKind::down) {
        if (down) {
            // The release of the earlier press was lost: its queued work runs now.
            down.reset();
            runAfterClickActions();
        }
        const Point p = event.location;
        ClickKind kind = ClickKind::ignore;
        if (event.clickCount >= 3)
            kind = ClickKind::triple;
        else if (event.clickCount == 2)
            kind = ClickKind::double_;
        else if (event.clickCount == 1)
            kind = ClickKind::single;
        // Permission is asked at the press, and only a single click obeys it.
        const bool allowed = canClickAt ? canClickAt(p) : true;
        down = Down{p, kind, allowed};
    } else if (event.kind == MouseEventKind::up) {
        if (!down)
            return;
        const Down d = *down;
        // Cleared before the callback, so work the callback queues runs immediately.
        down.reset();
        switch (d.kind) {
        case ClickKind::single:
            if (d.allowed)
                onClick(d.point);
            break;
        case ClickKind::double_: onDoubleClick(); break;
        case ClickKind::triple: onTripleClick(); break;
        case ClickKind::ignore: break;
        }
        runAfterClickActions();
    }
}

void CustomCoverView::runAfterClickActions() {
    // Swapped out first, so an action may change the queue while the loop runs.
    std::vector<std::function<void()>> actions;
    actions.swap(afterClickActions);
    for (auto& action : actions)
        action();
}

// The queued work is discarded, not run.
void CustomCoverView::cancelPendingClick() {
    down.reset();
    afterClickActions.clear();
}

void CustomCoverView::runAfterClick(std::function<void()> action) {
    if (!down)
        action();
    else
        afterClickActions.push_back(std::move(action));
}

} // namespace nokto
