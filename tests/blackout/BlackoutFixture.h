#pragma once

#include "program/Composition.h"
#include "hub/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "BlackoutFakes.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"
#include "settings/AppWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// The program, launched, on a simulated desktop with one 1000 x 800 screen, with the real black and fakes
// for the neighbours the tests play. The log goes to the desktop's temporary log folder and is read back
// line by line.
class BlackoutFixture : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t mainDisplay = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    FakeAppWindows windows;
    FakeActivity activity;
    FakeModes modes;
    FakeScreenEdges edges;
    FakeAccessibility accessibility;
    Overlay* overlay = nullptr;
    CustomCovers* covers = nullptr;
    CoversRenderer* renderer = nullptr;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        program = composeProgram(desk.platform(), fakes());
        controller = &program->controller();
        overlay = controller->overlay;
        covers = controller->customCovers;
        renderer = controller->coversRenderer;
        desk.defaults().set("onboarded", Value(true)); // a returning user: no guided tour at launch
        // The screen was connected before the program started: its notice is not one the program sees.
        desk.runLoop().runUntilIdle();
        program->launch();
    }

    // The providers the black-out tests fake.
    virtual Providers fakes() {
        return {.modes = &modes, .activity = &activity, .edges = &edges, .accessibility = &accessibility,
                .windows = &windows};
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        renderer = nullptr;
        covers = nullptr;
        overlay = nullptr;
        LogFile::configure("");
    }

    Controller& c() { return *controller; }
    BlackoutState& state() { return controller->blackout; }
    SimRunLoop& loop() { return desk.runLoop(); }
    WallTime now() { return loop().now(); }
    Seconds uptime() { return loop().uptime(); }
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
