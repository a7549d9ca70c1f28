/*
 * Maps each panel mode to its text name, its black-out mode and its description. The switches name
 * each case and have no default, so a compiler can warn when a new mode is left out.
 */
#include "status/StatusPopoverMode.h"

namespace nokto {

std::string_view rawValue(StatusPopoverMode mode) {
    switch (mode) {
    case StatusPopoverMode::away: return "away";
    case StatusPopoverMode::work: return "work";
    case StatusPopoverMode::follow: return "follow";
    case StatusPopoverMode::custom: return "custom";
    }
    // Reached only by a value outside the enumeration; velmModeOf falls back to away in the same
    // way, while subtitle returns an empty string.
    return "away";
}

VelmMode velmModeOf(StatusPopoverMode mode) {
    switch (mode) {
    case StatusPopoverMode::away: return VelmMode::away;
    case StatusPopoverMode::work: return VelmMode::work;
    case StatusPopoverMode::follow: return VelmMode::follow;
    case StatusPopoverMode::custom: return VelmMode::custom;
    }
    return VelmMode::away;
}

std::string subtitle(StatusPopoverMode mode, bool followOnClick) {
    switch (mode) {
    case StatusPopoverMode::away: return "Pure black when you step away. Your video stays lit.";
    case StatusPopoverMode::work: return "Keep your active work windows lit; black out the rest.";
    case StatusPopoverMode::follow:
        // The flag changes this text alone; the other modes ignore it.
        return followOnClick ? "Click a window to light it." : "Point at a window to light it.";
    case StatusPopoverMode::custom: return "Pick per app or window what stays lit and what vanishes.";
    }
    return {};
}

} // namespace nokto
