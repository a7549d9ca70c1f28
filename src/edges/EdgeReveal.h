#pragma once

#include "edges/EdgeGeometry.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// Which edge regions of which screen are lit now: the menu strip at a screen's top, the menus opened from
// it, the dock's panels (or the strip a hidden dock slides in from) and launcher panels. A region lights
// after the pointer has revealed it for 0.3 s and lingers 1.0 s after it stops being revealed; its key
// names its kind before the first colon ("menu", "menu-popup", "dock", "launcher").
struct EdgeReveal {
    static constexpr double dwell = 0.3;
    static constexpr double linger = 1.0;
    static constexpr double inheritedAge = 0.301;

    LitRegions lit;
    std::map<std::string, double> since;
    bool interactionActive = false;
    bool menuNavigationActive = false;
    std::vector<Rect> hitRegions;

    // The situation of one update.
    struct Input {
        std::vector<EdgeScreen> screens;
        std::vector<SystemWindow> dockPanels;
        std::vector<SystemWindow> menus;
        std::optional<DockEdge> hiddenDockEdge;
        double now = 0;
        std::optional<std::string> pointerScreenID;
        std::vector<SystemWindow> launchers;
        Point point;
        double reach = 40;
        DockEdge dockEdge = DockEdge::bottom;
        bool rested = false;
    };

    // Returns whether `lit` changed (a region added, removed, moved or re-dated).
    bool update(const Input& in);

private:
    struct Pass;
    void revealMenuBand(Pass& pass, const EdgeScreen& screen, bool pointerHere) const;
    void revealDock(Pass& pass, const EdgeScreen& screen, bool pointerHere) const;
    bool settle(Pass& pass, double now);
};

} // namespace nokto
