#pragma once

// The neighbours of the lighting as the lighting tests play them: each derives from the program's null
// provider and answers from plain fields, recording what it was asked.
#include "accessibility/AccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"
#include "video/VideoDetection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// The black, recording the holes it is handed and the lighting transitions played over it.
struct RecordingBlack : NoBlackOverlay {
    std::vector<Lit> holes;
    int updates = 0;
    std::vector<std::vector<Rect>> appearing; // the pieces of each window coming back
    std::vector<std::uint32_t> darkening;     // the windows sent dark

    void update(const std::vector<ScreenInfo>&, const std::vector<Lit>& lit,
                const std::optional<WindowStackSnapshot>&) override {
        holes = lit;
        ++updates;
    }
    std::function<void()> runWindowTransition(WakeEffect, const WindowInfo& window, const std::vector<Rect>& pieces,
                                              const Rect&, bool goingDark, Seconds,
                                              std::function<void()>) override {
        if (goingDark)
            darkening.push_back(window.id);
        else
            appearing.push_back(pieces);
        return [] {};
    }
};

// The modes: a Custom scene, companions per anchor window, utility apps, a pop-up menu, and the requests
// to hold windows lit, reveal dragged-over windows and check spot raises.
struct LitModes : NoModes {
    CustomScene custom; // its marks, windows and reveals; running, away and rest-dark come from the hub
    bool restDark = true;
    std::map<std::uint32_t, std::vector<WindowInfo>> companionsOf;
    std::set<std::string> utilityOwners;
    bool popUpMenu = false;
    std::vector<ModeLightingRequest> restored;
    std::vector<std::uint32_t> revealDrags;
    struct SpotRaise {
        std::vector<WindowInfo> hiding;
        std::string suffix;
    };
    std::vector<SpotRaise> spotRaises;

    void fillCustomScene(CustomScene& scene) override {
        scene.windows = custom.windows;
        scene.actions = custom.actions;
        scene.revealed = custom.revealed;
        scene.closing = custom.closing;
    }
    bool customRestDark() override { return restDark; }
    std::vector<WindowInfo> addCompanionWindows(const std::set<std::uint32_t>& anchors,
                                                const std::vector<WindowInfo>&) override {
        std::vector<WindowInfo> out;
        for (std::uint32_t anchor : anchors)
            if (auto it = companionsOf.find(anchor); it != companionsOf.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }
    bool isUtilityApp(const std::string& owner) override { return utilityOwners.count(owner) > 0; }
    bool popUpMenuAt(WindowPoint) override { return popUpMenu; }
    void restoreModeLighting(const ModeLightingRequest& request) override { restored.push_back(request); }
    void updateCustomRevealDrag(const WindowInfo& window, WallTime) override { revealDrags.push_back(window.id); }
    void raiseSpotlightWindow(int, const WindowInfo&, const std::vector<WindowInfo>& hiding,
                              const std::string& suffix) override {
        spotRaises.push_back({hiding, suffix});
    }
};

// Video detection: the finder's answer for the kept window and the scan's for the windows beside it, both
// recorded; the windows that fill a screen or tile; the lit videos.
struct FakeVideo : NoVideoDetection {
    std::optional<KeptVideoOutcome> found;
    std::vector<KeptVideoRequest> requests;
    ExtraVideoOutcome scanned;
    std::vector<ExtraVideoRequest> scans;
    int enabled = 0;
    std::set<std::uint32_t> filling;
    std::vector<std::pair<WindowInfo, Rect>> litVideos;

    std::optional<KeptVideoOutcome> findVideoWindow(const KeptVideoRequest& request) override {
        requests.push_back(request);
        return found;
    }
    ExtraVideoOutcome scanWindowForVideo(const ExtraVideoRequest& request) override {
        scans.push_back(request);
        return scanned;
    }
    void enableAppAccessibility(std::int32_t) override { ++enabled; }
    bool windowFillsScreenOrTile(const WindowInfo& window, const std::vector<WindowInfo>&) override {
        return filling.count(window.id) > 0;
    }
    std::vector<std::pair<WindowInfo, Rect>> litVideoRects() override { return litVideos; }
};

// Activity monitoring: calls, agents and the CPU sampler by process.
struct LitActivity : NoActivityMonitor {
    std::set<std::int32_t> inCall;
    std::set<std::int32_t> agents;
    std::map<std::int32_t, std::optional<bool>> busy;
    std::set<std::int32_t> recently;
    double cpu = 0;

    bool inActiveCall(std::int32_t pid) override { return inCall.count(pid) > 0; }
    bool isAgentAppPID(std::int32_t pid) override { return agents.count(pid) > 0; }
    std::optional<bool> appBusy(std::int32_t pid) override {
        const auto it = busy.find(pid);
        return it == busy.end() ? std::nullopt : it->second;
    }
    bool recentlyBusy(std::int32_t pid) override { return recently.count(pid) > 0; }
    double latestCPU(std::int32_t) override { return cpu; }
};

// The screen edges: the lit regions.
struct FakeEdges : NoScreenEdges {
    std::vector<LitEdgeRegion> regions;
    std::vector<LitEdgeRegion> litRegions() override { return regions; }
};

// Accessibility: element trees by process, the processes inspected and the raises asked for.
struct LitAccessibility : NoAccessibilityActions {
    std::optional<HUDNode> tree;                // every window's tree unless its process has its own
    std::map<std::int32_t, HUDNode> treeByPid;
    std::vector<std::int32_t> inspected;
    std::vector<std::pair<std::uint32_t, RaiseKind>> raises;
    bool raiseWorks = true;

    std::optional<HUDNode> hudWindowTree(std::int32_t pid, const WindowRect&) override {
        inspected.push_back(pid);
        if (auto it = treeByPid.find(pid); it != treeByPid.end())
            return it->second;
        return tree;
    }
    bool raiseWindow(const WindowInfo& window, RaiseKind kind) override {
        raises.push_back({window.id, kind});
        return raiseWorks;
    }
};

// The application's windows: beeps and alerts.
struct LitAppWindows : NoAppWindows {
    int beeps = 0;
    std::vector<std::string> alerts; // "message / informative text"
    void beep() override { ++beeps; }
    void showAlert(const std::string& message, const std::string& informative) override {
        alerts.push_back(message + " / " + informative);
    }
};

} // namespace nokto
