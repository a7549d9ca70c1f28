#pragma once

#include "edges/DockSettings.h"
#include "edges/EdgeState.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Screens.h"
#include "platform/Value.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The screen-edge state and the reads that keep it current: the dock preferences, the snapshot of the
// system's windows (dock and bars, the menu strip, open menus, launcher panels, the screenshot program),
// the reveal of edge regions at the pointer, the launcher shortcut's probe and the lowered band of a screen.
class Edges {
public:
    struct Services {
        const Clock& clock;
        Screens& screens;
        WindowList& windowList;
        Workspace& workspace;
        Input& input;
        const DockSettings& dockSettings;
    };
    explicit Edges(Services services) : m_s(services) {}

    EdgeState fields;

    // --- Screens ------------------------------------------------------------------------------------------
    static EdgeScreen screen(const ScreenInfo& info);
    std::vector<EdgeScreen> allScreens() const;
    static std::vector<EdgeScreen> edgeScreens(const std::vector<ScreenInfo>& screens);

    // --- Preferences, snapshot, log ------------------------------------------------------------------------
    void readDockPreferences(double now);
    // Applies one read of the dock's preferences (missing or mistyped values take their defaults).
    void applyDockPreferences(const Value& preferences);
    // Reads the system windows (at most 30 times a second unless forced); `records` replaces a fresh read.
    void readSystemWindows(const std::vector<EdgeScreen>& screens, double now,
                           const std::optional<Value::Array>& records);
    void logEdgeState(const std::vector<EdgeScreen>& screens, const std::vector<SystemWindow>& dockPanels, Point point);
    // Another workspace came to the front: the next snapshot reads the window list whatever its age.
    void activeSpaceChanged() { fields.snapshotClock.readAt.reset(); }

    // --- Pointer ------------------------------------------------------------------------------------------
    // Brings the edge state up to date for the pointer; whether the lit or screenshot regions changed.
    bool refreshAtPointer(const std::vector<EdgeScreen>& covered, double now,
                          const std::optional<Value::Array>& systemRecords, bool rested);
    std::vector<SystemWindow> currentDockPanels(const std::vector<EdgeScreen>& all) const;
    bool launcherRevealOnScreen(const std::vector<EdgeScreen>& screens, double now, Point point) const;
    // Whether a point belongs to the system interface revealed now (the stored state is left alone).
    bool updateDockHold(Point point);
    // Whether a point lies in an edge zone that reveals system interface.
    bool refreshEdgesState(double now, Point point);
    void reset();

    // --- Launcher shortcut and activity -------------------------------------------------------------------
    void beginSearchPanelProbe(double now);
    bool launcherOrMenuActive() const;
    bool systemUIInUse() const;

    // --- Lowered band -------------------------------------------------------------------------------------
    std::optional<LoweredScreenBand> watchSystemUI(const EdgeScreen& screen, bool rested, double now, Point pointer);

    bool menuBarHidden() const { return fields.hiddenMenuBar; }
    double referenceHeight() const;

private:
    struct SnapshotPass;
    void classifyWindow(SnapshotPass& pass, const Value& record);
    void followCaptureOverlay(bool seen);
    void followScreenshotDrag(SnapshotPass& pass, double now);
    void reportProbe(SnapshotPass& pass, double now);
    void collectLaunchers(SnapshotPass& pass, double now);
    void refreshLauncherIdentities(double now);
    std::string bundleOf(SnapshotPass& pass, std::int32_t pid);
    void slideDock(const std::vector<EdgeScreen>& covered, const std::vector<EdgeScreen>& all,
                   const std::optional<std::string>& pointerScreen, Point p, double now);
    void slideMenu(const std::vector<EdgeScreen>& covered, const std::optional<std::string>& pointerScreen, Point p,
                   double now);
    bool leftButtonDown() const;
    DockEdge dockEdgeOfPanels() const;

    Services m_s;
};

} // namespace nokto
