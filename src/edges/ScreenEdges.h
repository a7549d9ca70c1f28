#pragma once

// Screen edges and the desktop's own interface (src/edges/): the dock, the launcher, the menu strip and
// screenshot tools lit at the edges of the black, and the tree of the system's own windows. `ScreenEdges` is what
// the hub asks of it (through `EdgesHub` it asks the hub back); src/program/Composition.cpp composes it.

#include "platform/Clock.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One lit region at a screen edge (menu strip, dock, launcher, screenshot tool) in screen coordinates,
// under its region key ("menu:", "dock:" with an optional ":hidden" suffix, "launcher:", "screenshot:").
struct LitEdgeRegion {
    std::string key;
    Rect rect;
};

// What the hub asks of the screen edges: panels, docks, launchers and the screenshot tool usable over the
// black. `NoScreenEdges` reveals nothing and sees no system interface in use.
class ScreenEdges {
public:
    virtual ~ScreenEdges() = default;

    virtual void connect() = 0;
    virtual void noteScreenshotToolAtBlackOut() = 0;
    virtual void reset() = 0;
    virtual bool updateDockHold(Point pointer) = 0;
    virtual bool refreshState(WallTime now, Point pointer) = 0;
    virtual bool launcherOrMenuActive() = 0;
    virtual bool typedWithinASecond() = 0;
    virtual void commandSpaceSeen() = 0;
    // Whether the key is the launcher shortcut while the black is shown in a focus mode; a repeat is taken
    // without a second probe.
    virtual bool noteCommandSpace(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) = 0;
    virtual void handleScreenshotKeys(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) = 0;
    virtual void screenshotKeysHold() = 0;
    // While input is scoped, notes a key typed into an app on a covered screen.
    virtual void frontAppOnCoveredScreen(std::optional<std::uint32_t> window) = 0;
    virtual void updateScreenshotTool() = 0;
    virtual void setScreenshotToolOpen(Seconds seconds) = 0;
    virtual bool captureToolOpen() = 0;
    // The processes of the screenshot tool's running apps.
    virtual std::vector<std::int32_t> captureToolProcesses() = 0;
    virtual bool activeCaptureOverlay() = 0;
    virtual void revealEdgeAtPointer(WallTime now) = 0;

    virtual std::vector<LitEdgeRegion> litRegions() = 0;
    virtual bool systemUIInUse() = 0;
    virtual void updateLoweredBands(WallTime now) = 0;
    // A band is revealed or a screenshot area is lit.
    virtual bool edgeRevealed() = 0;
};

class NoScreenEdges : public ScreenEdges {
public:
    void connect() override {}
    void noteScreenshotToolAtBlackOut() override {}
    void reset() override {}
    bool updateDockHold(Point) override { return false; }
    bool refreshState(WallTime, Point) override { return false; }
    bool launcherOrMenuActive() override { return false; }
    bool typedWithinASecond() override { return false; }
    void commandSpaceSeen() override {}
    bool noteCommandSpace(std::uint16_t, std::uint32_t, bool) override { return false; }
    void handleScreenshotKeys(std::uint16_t, std::uint32_t, bool) override {}
    void screenshotKeysHold() override {}
    void frontAppOnCoveredScreen(std::optional<std::uint32_t>) override {}
    void updateScreenshotTool() override {}
    void setScreenshotToolOpen(Seconds) override {}
    bool captureToolOpen() override { return false; }
    std::vector<std::int32_t> captureToolProcesses() override { return {}; }
    bool activeCaptureOverlay() override { return false; }
    void revealEdgeAtPointer(WallTime) override {}
    std::vector<LitEdgeRegion> litRegions() override { return {}; }
    bool systemUIInUse() override { return false; }
    void updateLoweredBands(WallTime) override {}
    bool edgeRevealed() override { return false; }
};

} // namespace nokto
