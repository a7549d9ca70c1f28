#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// Window levels the edge code compares: the docks and bars with struts, a bar along a display's top (the
// menu strip), status-level windows, open menus, and a screenshot program's capture overlay.
namespace EdgeLevels {
inline constexpr int dock = 20;
inline constexpr int mainMenu = 24;
inline constexpr int status = 25;
inline constexpr int popUpMenu = 101;
inline constexpr int captureOverlay = 1000;
inline constexpr int black = 100;
} // namespace EdgeLevels

// The side of the desktop the dock sits on.
enum class DockEdge { bottom, left, right };
const char* dockEdgeName(DockEdge edge);

// One screen as the edge code sees it; `id` is the display number in decimal.
struct EdgeScreen {
    std::string id;
    Rect frame;
    double menuHeight = 30;
    std::uint32_t displayNumber = 0;
    friend bool operator==(const EdgeScreen&, const EdgeScreen&) = default;
};

// A window of the system interface by number and screen rectangle.
struct SystemWindow {
    std::uint32_t id = 0;
    Rect rect;
    friend bool operator==(const SystemWindow&, const SystemWindow&) = default;
};

enum class SystemWindowKind { dock, launcher };

// A dock or launcher window of the last system-window snapshot.
struct SystemUIWindow {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    std::string bundleID; // empty when it could not be learnt
    int layer = 0;
    double alpha = 1;
    Rect rect;
    SystemWindowKind kind = SystemWindowKind::dock;
    friend bool operator==(const SystemUIWindow&, const SystemUIWindow&) = default;
};

// One lit edge region and the last time it was revealed.
struct LitRegion {
    Rect rect;
    double at = 0;
    friend bool operator==(const LitRegion&, const LitRegion&) = default;
};
using LitRegions = std::map<std::string, LitRegion>;

namespace EdgeGeometry {

// The height of a screen's menu strip: the inset its visible frame leaves at the top, at least 30 pt.
double menuBarHeight(const Rect& frame, const Rect& visibleFrame);
// The screen under a point: inside (half-open), else on its top edge, else on any edge.
std::optional<std::string> screenIDAt(const std::vector<EdgeScreen>& screens, Point point);
// The 2 pt strip along a frame's dock edge, 24 pt in from both ends.
Rect edgeStrip(DockEdge edge, const Rect& frame);
// The dock edge of a screen is outer when no other screen lies beyond it.
bool dockEdgeIsOuter(const EdgeScreen& screen, DockEdge edge, const std::vector<EdgeScreen>& screens);
// The dock's screen-sized canvases: dock windows at the dock level that match a screen within 2 pt.
std::vector<SystemUIWindow> dockCanvases(const std::vector<SystemUIWindow>& windows,
                                         const std::vector<EdgeScreen>& screens, int dockLevel);
// The level the black over a screen may take while a launcher shows there, or none.
std::optional<int> launcherLevel(const EdgeScreen& screen, const std::vector<SystemWindow>& launchers,
                                 const std::vector<SystemUIWindow>& systemWindows,
                                 const std::optional<std::string>& openingScreenID, int dockLevel);
// The lit regions a lowered band makes unnecessary to cut, sorted and without repeats.
std::vector<Rect> suppressedHoles(const std::string& screenID, bool coversDock, bool coversLauncher, bool coversMenu,
                                  const LitRegions& lit);
bool hitTest(bool menuNavigationActive, const std::vector<Rect>& hitRegions, Point point);

// Containment with every edge counting.
bool containsClosed(const Rect& r, Point p);
Rect grownBy(const Rect& r, double by);
// The overlap, or an empty rectangle at the origin when there is none.
Rect clipped(const Rect& r, const Rect& to);
// Same size within 2 pt, or covering the frame.
bool isPanelCandidate(const Rect& rect, const std::vector<EdgeScreen>& screens);
bool matchesWithin2(const Rect& a, const Rect& b);
// A dock rectangle grown by the reach away from its edge, clipped to the frame.
Rect widenTowardInterior(const Rect& rect, DockEdge edge, double reach, const Rect& frame);
// minX, minY, width and height as whole numbers ("12,0 800x70").
std::string rectText(const Rect& r);

} // namespace EdgeGeometry

} // namespace nokto
