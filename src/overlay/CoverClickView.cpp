/*
 * Turns left-button events of a cover panel into callbacks: double and triple clicks fire at the
 * press, a single click at the press or, when deferred, at the release.
 */
#include "overlay/CoverClickView.h"

namespace nokto {

void CoverClickView::handle(const MouseEvent& event) {
    if (event.button != 0)
        return; // a right click on a cover does nothing, not even a menu
    if (event.kind == MouseEventKind::down) {
        pending.reset();
        if (event.clickCount >= 3) {
            onTripleClick();
        } else if (event.clickCount == 2) {
            onDoubleClick();
        } else if (event.clickCount == 1) {
            const Point p = event.location;
            if (!canClickAt(p))
                return;
            if (deferUntilUp())
                pending = p;
            else
                onClickAt(p);
        }
    } else if (event.kind == MouseEventKind::up && pending) {
        const Point p = *pending;
        // Emptied before the callback, which still gets the point of the press.
        pending.reset();
        onClickAt(p);
    }
}

} // namespace nokto
