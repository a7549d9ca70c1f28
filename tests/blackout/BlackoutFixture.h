#pragma once

#include "app/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "blackout/BlackoutWiring.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// A controller with the black overlay on a simulated desktop with one 1000 x 800 screen, wired as the launch
// wiring does: key watch and input scope installed, main tick running. The log goes to the desktop's
// temporary log folder and is read back line by line.
class BlackoutFixture : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t mainDisplay = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<CustomCovers> covers;
    std::unique_ptr<CoversRenderer> renderer;
    std::unique_ptr<Controller> controller;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        overlay = std::make_unique<Overlay>(OverlayServices{desk.panels(), desk.runLoop(), desk.runLoop(), desk.screens(),
                                                            desk.input(), desk.workspace().ownPid()});
        covers = std::make_unique<CustomCovers>(desk.panels(), desk.runLoop());
        renderer = std::make_unique<CoversRenderer>(desk.panels(), desk.runLoop(), desk.screens(), desk.windows());
        controller = std::make_unique<Controller>(desk.platform());
        connectBlackoutToScene(*controller);
        connectOverlay(*controller, *overlay);
        connectCustomCovers(*controller, *covers, *renderer);
        launch();
    }

    void TearDown() override {
        controller.reset();
        renderer.reset();
        covers.reset();
        overlay.reset();
        LogFile::configure("");
    }

    // What the launch wiring does for the lifecycle.
    void launch() {
        c().reconcileKeyWatch();
        c().updateInputScope();
        c().scheduleTick(false);
    }

    Controller& c() { return *controller; }
    BlackoutState& state() { return controller->blackout; }
    SimRunLoop& loop() { return desk.runLoop(); }
    WallTime now() { return loop().now(); }
    void advance(Seconds s) { loop().advanceBy(s); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }

    std::uint32_t addWindow(const Rect& screenRect, pid_t pid = 77, const std::string& owner = "App") {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = blue;
        return desk.addWindow(spec);
    }

    std::size_t visiblePanels() { return desk.panels().visiblePanels().size(); }

    // The messages of the log, without time and process id.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find("] ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return out;
    }
    long logCount(const std::string& prefix) const {
        const auto all = logs();
        return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    bool logged(const std::string& prefix) const { return logCount(prefix) > 0; }
    std::string lastLog(const std::string& prefix) const {
        const auto all = logs();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->rfind(prefix, 0) == 0)
                return *it;
        return {};
    }
    void clearLog() { std::filesystem::remove(LogFile::logPath()); }
};

} // namespace nokto
