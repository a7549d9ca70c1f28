/*
 * Turns a snapshot into what the keyboard can reach in the panel and what its main button does.
 * The optional sections are worked out first, the control order is built from them, and a step
 * then moves through that order. Nothing is stored here, so each answer depends on the arguments
 * alone.
 */
#include "status/StatusPopoverFocus.h"

#include <algorithm>

namespace nokto {

using ControlKind = PanelControl::Kind;

PanelSections PanelSections::of(const StatusPopoverSnapshot& snapshot, bool updateKnown) {
    PanelSections s;
    s.update = snapshot.updateVersion.has_value() || updateKnown;
    // A kept app's name counts only while the screen is black; otherwise its two buttons stay out
    // of the order.
    s.keptCard = snapshot.isBlack && snapshot.keptAppName.has_value();
    s.pause = snapshot.isEnabled;
    s.notice = snapshot.notice.has_value();
    return s;
}

std::vector<PanelControl> panelFocusOrder(const PanelSections& sections) {
    std::vector<PanelControl> order{PanelControl::of(ControlKind::primary)};
    if (sections.update)
        order.push_back(PanelControl::of(ControlKind::updateInstall));
    if (sections.keptCard) {
        order.push_back(PanelControl::of(ControlKind::keptOnce));
        order.push_back(PanelControl::of(ControlKind::keptAlways));
    }
    for (StatusPopoverMode mode : allStatusPopoverModes)
        order.push_back(PanelControl::modeCard(mode));
    for (ControlKind row : {ControlKind::windows, ControlKind::stayAwake, ControlKind::agentMode})
        order.push_back(PanelControl::of(row));
    if (sections.pause)
        for (int minutes : panelPauseMinutes)
            order.push_back(PanelControl::pauseChip(minutes));
    if (sections.notice)
        order.push_back(PanelControl::of(ControlKind::notice));
    order.push_back(PanelControl::of(ControlKind::settings));
    order.push_back(PanelControl::of(ControlKind::quit));
    return order;
}

// Needs a non-empty order, which panelFocusOrder ensures by starting with the primary control.
PanelControl movedFocus(const std::vector<PanelControl>& order, const std::optional<PanelControl>& focus, int step) {
    const auto at = focus ? std::find(order.begin(), order.end(), *focus) : order.end();
    if (at == order.end())
        return step < 0 ? order.back() : order.front();
    const auto n = static_cast<long>(order.size());
    const long i = at - order.begin();
    // The remainder of a negative number is negative in C++, hence the added n: with 10 controls,
    // -1 from index 0 gives -1 + 10 = 9, the last.
    return order[static_cast<std::size_t>(((i + step) % n + n) % n)];
}

StatusPopoverAction primaryAction(const StatusPopoverSnapshot& snapshot) {
    using A = StatusPopoverAction::Kind;
    // Black is tested first, so waking wins even when the snapshot is not enabled.
    if (snapshot.isBlack)
        return StatusPopoverAction::of(A::wake);
    if (snapshot.isEnabled && snapshot.hasChosenScreens)
        return StatusPopoverAction::of(A::blackOut);
    if (snapshot.isEnabled)
        return StatusPopoverAction::of(A::settings);
    return StatusPopoverAction::of(A::resume);
}

} // namespace nokto
