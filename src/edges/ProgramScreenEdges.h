#pragma once

#include "edges/Edges.h"
#include "edges/EdgesHub.h"
#include "edges/ScreenEdges.h"
#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// The program's screen edges: over the black of a focus mode, the docks and bars, the menu strip, launcher
// panels and the screenshot program stay usable. The pointer at an edge reveals regions and lowers the
// black's band of that display under them; the launcher shortcut lowers it at once; screenshot keys and a
// screenshot program opened while black hold the black against the clicks of a capture.
class ProgramScreenEdges final : public ScreenEdges {
public:
    explicit ProgramScreenEdges(const Platform& platform);
    ~ProgramScreenEdges() override;
    ProgramScreenEdges(const ProgramScreenEdges&) = delete;
    ProgramScreenEdges& operator=(const ProgramScreenEdges&) = delete;

    // The hub this answers to; set once, before launch.
    void connectHub(EdgesHub& hub) { m_hub = &hub; }
    Edges& edges() { return m_edges; }

    void connect() override;
    void noteScreenshotToolAtBlackOut() override;
    void reset() override;
    bool updateDockHold(Point pointer) override;
    bool refreshState(WallTime now, Point pointer) override;
    bool launcherOrMenuActive() override;
    bool typedWithinASecond() override;
    void commandSpaceSeen() override;
    bool noteCommandSpace(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) override;
    void handleScreenshotKeys(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) override;
    void screenshotKeysHold() override;
    void frontAppOnCoveredScreen(std::optional<std::uint32_t> window) override;
    void updateScreenshotTool() override;
    void setScreenshotToolOpen(Seconds seconds) override;
    bool captureToolOpen() override { return m_edges.fields.captureToolOpen; }
    std::vector<std::int32_t> captureToolProcesses() override;
    bool activeCaptureOverlay() override { return m_edges.fields.activeCaptureOverlay; }
    void revealEdgeAtPointer(WallTime now) override;
    std::vector<LitEdgeRegion> litRegions() override;
    bool systemUIInUse() override { return m_edges.systemUIInUse(); }
    void updateLoweredBands(WallTime now) override { recomputeBands(now); }
    bool edgeRevealed() override;

    // Recomputes every covered display's band; whether the bands or their suppressed holes changed.
    bool recomputeBands(WallTime now);

private:
    bool bandsAllowed();
    bool captureRunning(Seconds now) const;
    void handleLauncherShortcut();

    const Platform m_platform;
    NoDockSettings m_dockSettings;
    Edges m_edges;
    EdgesHub* m_hub = nullptr;
    std::optional<SubscriptionId> m_spaceObserver;
};

} // namespace nokto
