/*
 * Turns left-button events of a black panel into click callbacks and lets other code queue work
 * behind a single click that still waits for its mouse-up. Double and triple clicks fire at the
 * press; a single click fires at the press or, if deferred, at the release.
 */
#include "overlay/BlackView.h"

namespace nokto {

void BlackView::handle(const MouseEvent& event) {
    if (event.button != 0)
        return;
    if (event.kind == MouseEventKind::down)
        mouseDown(event);
    else if (event.kind == MouseEventKind::up)
        mouseUp(event);
}

void BlackView::mouseDown(const MouseEvent& event) {
    // A click still waiting from an earlier press is dropped here; its queued actions run.
    pendingSingleClick = false;
    runAfterClickActions();

    if (event.clickCount >= 3) {
        onTripleClick();
        return;
    }
    if (event.clickCount == 2) {
        onDoubleClick();
        return;
    }
    if (event.clickCount != 1)
        return;

    // Point and permission are both taken at the press, so a deferred click is judged by where it
    // began, not by where it ends.
    const Point p = event.location;
    pendingClickPoint = p;
    const bool allowed = canClickAt ? canClickAt(p) : true;
    pendingClickAllowed = allowed;
    if (deferClickUntilMouseUp()) {
        pendingSingleClick = true;
        return;
    }
    if (allowed)
        deliver(p);
}

void BlackView::mouseUp(const MouseEvent&) {
    if (pendingSingleClick) {
        // Cleared before delivery, so work the click handler passes to runAfterClick runs at once.
        pendingSingleClick = false;
        if (pendingClickAllowed)
            deliver(pendingClickPoint);
    }
    runAfterClickActions();
}

void BlackView::deliver(Point p) {
    if (onClickAt)
        onClickAt(p);
    else
        onClick();
}

void BlackView::runAfterClickActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(afterClickActions);
    for (auto& action : actions)
        action();
}

// Unlike a new press, this drops the queued actions without running them.
void BlackView::cancelPendingClick() {
    pendingSingleClick = false;
    afterClickActions.clear();
}

void BlackView::runAfterClick(std::function<void()> action) {
    if (!pendingSingleClick)
        action();
    else
        afterClickActions.push_back(std::move(action));
}

} // namespace nokto
