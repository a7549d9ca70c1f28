#pragma once

#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "modes/ProgramModes.h"
#include "overlay/Overlay.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {

// The whole program, as composed for the desktop, on a simulated one: one 1000 × 800 screen, an editor
// window on the left, a chat window on the right, going dark and waking at once.
class FocusFixture : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr Color green{0.1, 0.8, 0.2, 1};
    WindowInfo editor, chat;

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("onboarded", Value(true));
        desk.addApp({71, "org.example.editor", "Editor", "/usr/bin/editor", 1.7e9, ActivationPolicy::regular});
        desk.addApp({72, "org.example.chat", "Chat", "/usr/bin/chat", 1.7e9, ActivationPolicy::regular});
        desk.addApp({73, "org.xfce.thunar", "Thunar", "/usr/bin/thunar", 1.7e9, ActivationPolicy::regular});
        configure();
        editor = addWindow({50, 100, 450, 500}, blue, 71, "Editor");
        chat = addWindow({450, 150, 450, 450}, red, 72, "Chat"); // overlaps the editor's right edge
        launch();
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }
    // Settings a test needs before launch.
    virtual void configure() {}

    void launch() {
        program = composeProgram(desk.platform());
        controller = &program->controller();
        desk.runLoop().runUntilIdle();
        program->launch();
    }
    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.title = owner;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }
    // Moves the pointer in small steps, as a hand does.
    void pointAt(Point p) {
        desk.movePointer({p.x - 4, p.y});
        advance(0.05);
        desk.movePointer(p);
        advance(0.05);
    }
    bool spot(const WindowInfo& w) const { return controller->scene.spot.count(w.id) > 0; }
    bool closing(const WindowInfo& w) const { return controller->scene.closing.count(w.id) > 0; }
    void set(const std::string& key, Value value) { desk.defaults().set(key, std::move(value)); }
};

} // namespace nokto
