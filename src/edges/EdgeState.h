#pragma once

#include "edges/DockPanels.h"
#include "edges/EdgeGeometry.h"
#include "edges/EdgeReveal.h"
#include "edges/LauncherWatch.h"
#include "platform/Clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// When the system windows were last read; reads come at most every 1/30 s unless forced.
struct SnapshotClock {
    std::optional<double> readAt;

    bool shouldRead(double now, bool force) {
        if (readAt && !force && now >= *readAt && now - *readAt < 1.0 / 30)
            return false;
        readAt = now;
        return true;
    }
};

// How the black of one display is lowered: its level, the height of the top strip that stays at the usual
// level, and which system element the lowered level makes usable.
struct LoweredScreenBand {
    int level = EdgeLevels::black;
    double menuHeight = 0;
    bool coversDock = false;
    bool coversLauncher = false;
    bool coversMenu = false;
    friend bool operator==(const LoweredScreenBand&, const LoweredScreenBand&) = default;
};

// Everything the program knows about the desktop's own interface at the screen edges while the black is up.
struct EdgeState {
    EdgeReveal state;
    LitRegions screenshotLit;
    std::map<std::uint32_t, Rect> screenshotPanelSeen;
    double screenshotHoveredAt = distantPast;
    bool draggingScreenshot = false;
    std::optional<std::string> dockSlidingScreenID;
    double dockSlidingUntil = distantPast;
    std::optional<std::string> menuSlidingScreenID;
    double menuSlidingUntil = distantPast;
    bool lastRested = false;
    double dockPreferencesAt = distantPast;
    std::optional<DockEdge> hiddenDockEdge;
    bool hiddenMenuBar = false;
    DockEdge dockEdge = DockEdge::bottom;
    double dockReach = 40;
    DockHold dockHold;
    std::string lastSearchLog;
    LauncherWatch launcherWatch;
    std::optional<std::string> launcherOpeningScreenID;
    std::set<std::int32_t> launcherPIDs;
    double launcherIdentityAt = distantPast;
    std::set<std::uint32_t> aboveNormalIDs;
    std::optional<double> probeUntil;
    std::set<std::uint32_t> probeKnown;
    int probeFound = 0;
    std::string lastEdgeLog;
    SnapshotClock snapshotClock;
    std::vector<EdgeScreen> snapshotScreens;
    std::vector<SystemUIWindow> snapshotSystemWindows;
    std::vector<SystemWindow> snapshotLaunchers;
    std::vector<SystemWindow> snapshotMenus;
    std::set<std::string> snapshotMenuBarScreens;
    bool activeCaptureOverlay = false;
    std::vector<EdgeScreen> coveredScreens;
    // The last bands, per display number, and the last suppressed holes.
    std::map<std::uint32_t, LoweredScreenBand> lastLoweredBands;
    std::map<std::uint32_t, std::vector<Rect>> lastSuppressedHoles;
    // The screenshot tool's processes and whether it ran at the last look.
    bool captureToolOpen = false;
    std::vector<std::int32_t> captureToolPIDs;
};

} // namespace nokto
