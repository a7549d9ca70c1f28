#pragma once

#include "app/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "lighting/LightingWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// A controller with the lighting wired to the scene on a simulated 1920 x 1080 desktop, the black shown,
// and the overlay played by a field that records the holes it is handed.
class LightingFixture : public ::testing::Test {
protected:
    static constexpr double screenH = 1080;
    SimDesktop desk;
    std::unique_ptr<Controller> controller;
    bool shown = true;
    bool focusLive = false;
    int session = 1;
    std::vector<std::string> logs;
    std::vector<Lit> holes;
    int overlayUpdates = 0;

    void SetUp() override {
        desk.addScreen({0, 0, 1920, screenH}, "Display", "uuid-main");
        controller = std::make_unique<Controller>(desk.platform());
        connectLightingToScene(*controller);
        SceneHooks& h = controller->scene.hooks;
        h.log = [this](const std::string& line) { logs.push_back(line); };
        h.overlayShown = [this] { return shown; };
        h.session = [this] { return session; };
        h.focusExitsLive = [this] { return focusLive; };
        h.updateDictationLighting = nullptr; // the maintenance pass is not under test here
        controller->lighting.hooks.updateOverlay = [this](const std::vector<ScreenInfo>&, const std::vector<Lit>& lits,
                                                          const std::optional<WindowStackSnapshot>&) {
            holes = lits;
            ++overlayUpdates;
        };
    }

    Controller& c() { return *controller; }
    LightingState& L() { return controller->lighting; }

    // Another app's window at window-server bounds; front-most of its layer.
    WindowInfo addWindow(pid_t pid, const std::string& owner, WindowRect bounds, int layer = 0) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = bounds;
        spec.layer = layer;
        return WindowInfo{desk.addWindow(spec), pid, owner, bounds, layer};
    }

    // Window-list bounds on the screen, and a screen rectangle as window-list bounds.
    static Rect onScreen(const WindowRect& r) { return toScreen(r, screenH); }
    static WindowRect asWindowBounds(const Rect& r) { return toWindowServer(r, screenH); }

    // Runs `body` inside one scene transaction, as the lighting always runs.
    void inScene(const std::function<void()>& body) {
        ASSERT_TRUE(c().withWindowSceneUnmaintained(body));
    }

    std::vector<LitPart> parts() {
        std::vector<LitPart> out;
        inScene([&] { out = c().litParts(); });
        return out;
    }

    static std::vector<Rect> holesOf(const std::vector<LitPart>& parts, std::uint32_t window) {
        std::vector<Rect> out;
        for (const LitPart& p : parts)
            if (p.lit.window.id == window)
                out.push_back(p.lit.hole);
        return out;
    }

    static std::vector<LitBy> tagsOf(const std::vector<LitPart>& parts, std::uint32_t window) {
        std::vector<LitBy> out;
        for (const LitPart& p : parts)
            if (p.lit.window.id == window)
                out.push_back(p.by);
        return out;
    }

    std::vector<Rect> laidOutHoles(std::uint32_t window) const {
        std::vector<Rect> out;
        for (const Lit& l : holes)
            if (l.window.id == window)
                out.push_back(l.hole);
        return out;
    }

    bool logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
};

} // namespace nokto
