#pragma once

#include "LightingFakes.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "support/FakeBlackOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// The log's messages since the last `clear()`, read back from the log file without their time and process.
class LogView {
public:
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        std::size_t index = 0;
        for (std::string line; std::getline(in, line); ++index)
            if (index >= m_skipped)
                out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
    bool empty() const { return lines().empty(); }
    std::size_t size() const { return lines().size(); }
    std::string back() const {
        const auto all = lines();
        return all.empty() ? std::string() : all.back();
    }
    void clear() { m_skipped += lines().size(); }

private:
    std::size_t m_skipped = 0;
};

// A controller on a simulated 1920 x 1080 desktop with the black shown, played by a fake overlay that
// records the holes it is handed, and the lighting's other neighbours played by fakes; the session and the
// focus-mode exits are the controller's own state.
class LightingFixture : public ::testing::Test {
protected:
    // The black, shown while the fixture's `shown` says so; each layout's holes land in the fixture.
    struct LightingOverlay : test::FakeBlackOverlay {
        LightingFixture* fixture = nullptr;
        bool isShown() const override { return fixture->shown; }
        void update(const std::vector<ScreenInfo>& screens, const std::vector<Lit>& lit,
                    const std::optional<WindowStackSnapshot>& stack) override {
            test::FakeBlackOverlay::update(screens, lit, stack);
            fixture->holes = lit;
            ++fixture->overlayUpdates;
        }
        // The pieces of each window coming back, in order.
        std::vector<std::vector<Rect>> appearing() const {
            std::vector<std::vector<Rect>> out;
            for (const Transition& t : transitions)
                if (!t.darkening)
                    out.push_back(t.pieces);
            return out;
        }
    };

    static constexpr double screenH = 1080;
    SimDesktop desk;
    LightingOverlay black;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    bool shown = true;
    LogView logs;
    std::vector<Lit> holes;
    int overlayUpdates = 0;
    LitModes modes;
    // The program's own modes instead of the fake, for what runs through them.
    bool withProgramModes = false;
    FakeVideo video;
    LitActivity activity;
    FakeEdges edges;
    LitAccessibility accessibility;
    LitAppWindows windows;

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, screenH}, "Display", "uuid-main");
        black.fixture = this;
        program = composeProgram(desk.platform(), {.overlay = &black,
                                                   .modes = withProgramModes ? nullptr : &modes,
                                                   .video = &video,
                                                   .activity = &activity,
                                                   .edges = &edges,
                                                   .accessibility = &accessibility,
                                                   .windows = &windows});
        controller = &program->controller();
        controller->blackout.session = 1;
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        LogFile::configure("");
    }

    // Focus mode's exits are live while a focus mode is chosen and Escape is watched by both key monitors.
    void setFocusExitsLive(bool live) {
        desk.defaults().set("focusMode", live);
        controller->blackout.keyMonitor = live ? std::optional<MonitorId>(1) : std::nullopt;
        controller->blackout.localKeyMonitor = live ? std::optional<MonitorId>(2) : std::nullopt;
    }

    // The user's last input `seconds` ago, as the black-out lifecycle measures it.
    void lastInputAgo(double seconds) {
        desk.input().setIdleReadable(false);
        c().blackout.keyActivity.fallbackAt = distantPast;
        c().blackout.scopedActivity.explicitWakeAt = desk.runLoop().uptime() - seconds;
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

    // Lays the lit scene out in a scene of its own, without the maintenance pass that would read the
    // kept and always-lit windows again (the tests set them by hand).
    void layOut() {
        inScene([&] { c().applyLitScene(); });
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

    bool logged(const std::string& line) const {
        const auto lines = logs.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

} // namespace nokto
