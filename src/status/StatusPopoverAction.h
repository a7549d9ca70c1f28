#pragma once

#include "status/StatusPopoverMode.h"

namespace nokto {

// One request of the quick panel to the hub. `mode` is the payload of `selectMode`, `minutes` that of
// `pause` (15, 60, -1 until tomorrow morning, 0 until resumed); other kinds carry none.
struct StatusPopoverAction {
    enum class Kind { selectMode, pause, wake, resume, blackOut, chooseWindows, customize, settings,
                      allowAccessibility, quit };

    Kind kind = Kind::settings;
    StatusPopoverMode mode = StatusPopoverMode::away;
    int minutes = 0;

    static StatusPopoverAction selectMode(StatusPopoverMode m) { return {Kind::selectMode, m, 0}; }
    static StatusPopoverAction pause(int minutes) { return {Kind::pause, StatusPopoverMode::away, minutes}; }
    static StatusPopoverAction of(Kind kind) { return {kind, StatusPopoverMode::away, 0}; }

    // Same kind and, for the two kinds with one, the same payload.
    friend bool operator==(const StatusPopoverAction& a, const StatusPopoverAction& b) {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::selectMode)
            return a.mode == b.mode;
        if (a.kind == Kind::pause)
            return a.minutes == b.minutes;
        return true;
    }
};

} // namespace nokto
