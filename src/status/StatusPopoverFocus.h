#pragma once

#include "status/StatusPopoverAction.h"
#include "status/StatusPopoverSnapshot.h"

#include <optional>
#include <vector>

namespace nokto {

// One focusable control of the quick panel: `mode` is the payload of a mode card, `minutes` that of a pause
// chip (as in the pause action).
struct PanelControl {
    enum class Kind { primary, updateInstall, keptOnce, keptAlways, mode, windows, stayAwake, agentMode, pause,
                      notice, settings, quit };

    Kind kind = Kind::primary;
    StatusPopoverMode mode = StatusPopoverMode::away;
    int minutes = 0;

    static PanelControl of(Kind kind) { return {kind, StatusPopoverMode::away, 0}; }
    static PanelControl modeCard(StatusPopoverMode m) { return {Kind::mode, m, 0}; }
    static PanelControl pauseChip(int minutes) { return {Kind::pause, StatusPopoverMode::away, minutes}; }

    friend bool operator==(const PanelControl& a, const PanelControl& b) {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::mode)
            return a.mode == b.mode;
        if (a.kind == Kind::pause)
            return a.minutes == b.minutes;
        return true;
    }
};

// The pause lengths the panel offers, in the order of its chips.
inline constexpr int panelPauseMinutes[] = {15, 60, -1, 0};

// Which of the panel's optional sections show for this state; `updateKnown` is whether the snapshot or the
// updater names an update.
struct PanelSections {
    bool update = false;
    bool keptCard = false;
    bool pause = false;
    bool notice = false;

    static PanelSections of(const StatusPopoverSnapshot& snapshot, bool updateKnown);
};

// The focusable controls in keyboard order, matching what the panel shows.
std::vector<PanelControl> panelFocusOrder(const PanelSections& sections);
// The control an arrow key moves to: the next (step +1) or previous (-1), wrapping; from no focus, or from a
// control no longer shown, the first (down) or the last (up).
PanelControl movedFocus(const std::vector<PanelControl>& order, const std::optional<PanelControl>& focus, int step);

// What the primary button does now: wake, black out, open the settings to pick screens, or resume.
StatusPopoverAction primaryAction(const StatusPopoverSnapshot& snapshot);

} // namespace nokto
