#pragma once

#include "app/Controller.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// A controller on a simulated 1920 x 1080 desktop, with the overlay's state and the lit-scene layout played
// by plain fields so that tests can set them and count what the scene engine asks for.
class SceneFixture : public ::testing::Test {
protected:
    SimDesktop desk;
    std::unique_ptr<Controller> controller;
    bool shown = false;
    bool locked = false;
    bool asleep = false;
    bool seeThrough = false;
    int session = 1;
    int layouts = 0;
    bool layoutSawSnapshot = true;
    std::vector<std::string> logs;
    std::vector<std::string> dismissals;

    void SetUp() override {
        desk.addScreen({0, 0, 1920, 1080}, "Display", "uuid-main");
        controller = std::make_unique<Controller>(desk.platform());
        SceneHooks& h = controller->scene.hooks;
        h.log = [this](const std::string& line) { logs.push_back(line); };
        h.overlayShown = [this] { return shown; };
        h.screenLocked = [this] { return locked; };
        h.displaysAsleep = [this] { return asleep; };
        h.overlaySeeThrough = [this] { return seeThrough; };
        h.session = [this] { return session; };
        h.dismiss = [this](const std::string& reason) { dismissals.push_back(reason); };
        // The lighting's layout: deferred while a transaction batches, as the lighting policy does.
        h.applyLitScene = [this] {
            if (controller->scene.sceneBatching) {
                controller->scene.geometryNeedsLayout = true;
                return;
            }
            ++layouts;
            layoutSawSnapshot = layoutSawSnapshot && controller->scene.geometrySnapshot.has_value();
        };
    }

    Controller& c() { return *controller; }
    SceneState& scene() { return controller->scene; }
    SimRunLoop& loop() { return desk.runLoop(); }

    std::uint32_t addWindow(pid_t pid, const std::string& owner, WindowRect bounds, int layer = 0) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = bounds;
        spec.layer = layer;
        return desk.addWindow(spec);
    }

    bool logged(const std::string& prefix) const {
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    static std::vector<std::uint32_t> ids(const std::vector<WindowInfo>& windows) {
        std::vector<std::uint32_t> out;
        for (const WindowInfo& w : windows)
            out.push_back(w.id);
        return out;
    }
};

} // namespace nokto
