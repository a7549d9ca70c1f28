#pragma once

#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "settings/AppWindows.h"
#include "support/FakeBlackOverlay.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The modes as the scene engine asks them: which mode upkeep ran, the pointer's button and the last click
// on a video's controls, and Custom's own going-dark effects.
struct SceneModes : NoModes {
    std::vector<std::string> calls;
    bool buttonDown = false;
    std::optional<std::pair<std::uint32_t, std::int32_t>> videoControl;
    WallTime videoControlGrace = distantPast;
    std::set<std::uint32_t> customClosing;
    std::vector<std::uint32_t> customFinished;
    // The listed windows of each pruning of the companion rule's memory.
    std::vector<std::unordered_set<std::uint32_t>> prunedTo;
    // Custom mode's windows and marks, as the modes hold them.
    CustomScene custom;

    void fillCustomScene(CustomScene& scene) override {
        scene.windows = custom.windows;
        scene.actions = custom.actions;
    }

    void revealCustomWindow(WallTime, bool force) override { calls.push_back(force ? "custom force" : "custom"); }
    void applyWorkFocusLighting() override { calls.push_back("work"); }
    void followPointer(bool force) override { calls.push_back(force ? "follow force" : "follow"); }
    bool leftMouseDown() override { return buttonDown; }
    void pruneWindowCaches(const std::unordered_set<std::uint32_t>& listed) override { prunedTo.push_back(listed); }
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastVideoControlWindow() override { return videoControl; }
    WallTime videoControlGraceUntil() override { return videoControlGrace; }
    bool customEffectClosing(std::uint32_t id) override { return customClosing.count(id) > 0; }
    void finishCustomEffect(std::uint32_t id) override {
        customClosing.erase(id);
        customFinished.push_back(id);
    }
};

// Video detection that counts the maintenance passes (each lets the browsers' bars rest once, and may act
// inside the pass) and the kept window's returns to the centre.
struct SceneVideo : NoVideoDetection {
    int passes = 0;
    std::function<void()> duringPass;
    int centred = 0;

    void restBrowserBars(WallTime) override {
        ++passes;
        if (duringPass)
            duringPass();
    }
    void centerKeptWindow() override { ++centred; }
    // The windows whose video stays lit, with their lit video rectangles.
    std::vector<std::pair<WindowInfo, Rect>> litVideos;
    std::vector<std::pair<WindowInfo, Rect>> litVideoRects() override { return litVideos; }
};

// Activity monitoring, whose share of the main tick comes last; counts the ticks.
struct SceneActivity : NoActivityMonitor {
    int ticks = 0;
    void tick() override { ++ticks; }
};

// The screenshot tool's capture overlay, drawn or not.
struct SceneEdges : NoScreenEdges {
    bool captureOverlay = false;
    bool activeCaptureOverlay() override { return captureOverlay; }
};

// The program's own windows, the Custom picker and the failure notice the settings window shows.
struct SceneWindows : NoAppWindows {
    std::vector<OwnWindow> own;
    bool pickerShown = false;
    std::vector<std::optional<std::string>> failureNotices;

    std::vector<OwnWindow> ownWindows() override { return own; }
    bool customPickerShown() override { return pickerShown; }
    void publishProtectionFailure(const std::optional<std::string>& text) override {
        failureNotices.push_back(text);
    }
};

// A controller on a simulated 1920 x 1080 desktop with the black played by a fake overlay, so that tests
// say whether it is shown and count the layouts it is handed; the lock, the sleep and the session are the
// controller's own state, and its log is read back from the log file.
class SceneFixture : public ::testing::Test {
protected:
    // The black's overlay, which also checks that every layout runs against a held window scene.
    struct SceneOverlay : test::FakeBlackOverlay {
        Controller** controller = nullptr;
        bool layoutSawSnapshot = true;
        void update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                    const std::optional<WindowStackSnapshot>& stack) override {
            test::FakeBlackOverlay::update(screens, lit, stack);
            layoutSawSnapshot = layoutSawSnapshot && (*controller)->scene.geometrySnapshot != nullptr;
        }
    };

    SimDesktop desk;
    SceneOverlay black;
    SceneModes modes;
    SceneVideo video;
    SceneActivity activity;
    SceneEdges edges;
    SceneWindows windows;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Display", "uuid-main");
        black.controller = &controller;
        program = composeProgram(desk.platform(), {.overlay = &black,
                                                   .modes = &modes,
                                                   .video = &video,
                                                   .activity = &activity,
                                                   .edges = &edges,
                                                   .windows = &windows});
        controller = &program->controller();
        blackout().session = 1;
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        LogFile::configure("");
    }

    Controller& c() { return *controller; }
    SceneState& scene() { return controller->scene; }
    BlackoutState& blackout() { return controller->blackout; }
    SimRunLoop& loop() { return desk.runLoop(); }
    int layouts() const { return black.updates; }

    // Focus mode's exits are live while a focus mode is chosen and Escape is watched by both key monitors.
    void setFocusExitsLive(bool live) {
        desk.defaults().set("focusMode", live);
        blackout().keyMonitor = live ? std::optional<MonitorId>(1) : std::nullopt;
        blackout().localKeyMonitor = live ? std::optional<MonitorId>(2) : std::nullopt;
    }

    std::uint32_t addWindow(pid_t pid, const std::string& owner, WindowRect bounds, int layer = 0) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = bounds;
        spec.layer = layer;
        return desk.addWindow(spec);
    }

    // The messages of the log so far, without their time and process.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }

    long loggedCount(const std::string& prefix) const {
        const auto lines = logs();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    bool logged(const std::string& prefix) const { return loggedCount(prefix) > 0; }

    static std::vector<std::uint32_t> ids(const std::vector<WindowInfo>& windows) {
        std::vector<std::uint32_t> out;
        for (const WindowInfo& w : windows)
            out.push_back(w.id);
        return out;
    }
};

} // namespace nokto
