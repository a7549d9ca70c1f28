#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace lit_scene_render_test {

// Activity monitoring that finds one app playing media, whose window is kept lit at the black-out.
struct KeepsOneWindow : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
    void play(pid_t pid) {
        media.appPIDs = {pid};
        media.reasons[pid] = "video power assertion";
    }
};

// The whole path on the simulated desktop: a black-out lays the lit scene out on the black overlay, and
// what a user would see is the lit windows and black everywhere else.
class LitSceneRenderTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    KeepsOneWindow activity;
    Overlay* overlay = nullptr;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr Color green{0.1, 0.8, 0.2, 1};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        // Past the first launch, whose guided tour opens the settings window over the desktop.
        desk.defaults().set("onboarded", Value(true));
        desk.addApp({72, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
        program = composeProgram(desk.platform(), {.activity = &activity});
        controller = &program->controller();
        overlay = controller->overlay;
        program->launch();
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        overlay = nullptr;
        LogFile::configure("");
    }

    WindowInfo addWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }

    bool shows(Point p, const Color& color) { return desk.colorAt(p) == color; }
};

TEST_F(LitSceneRenderTest, AfterABlackOutOnlyTheLitWindowsShow) {
    const WindowInfo player = addWindow({100, 100, 400, 300}, blue, 71, "Player");
    const WindowInfo notes = addWindow({600, 100, 300, 300}, red, 72, "Notes");
    const WindowInfo chat = addWindow({450, 350, 300, 300}, green, 73, "Chat"); // in front of the player's corner
    activity.play(player.pid);
    controller->keep.pins->toggle(notes.id);

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    ASSERT_TRUE(overlay->isShown);

    EXPECT_TRUE(shows({150, 150}, blue)) << "the kept window";
    EXPECT_TRUE(shows({700, 200}, red)) << "an always-lit window";
    EXPECT_TRUE(shows({480, 380}, blue)) << "the kept window is raised above the unlit window over its corner";
    EXPECT_TRUE(desk.isBlackAt({600, 500})) << "the unlit window";
    for (Point p : {Point{50, 50}, Point{550, 50}, Point{950, 750}, Point{520, 200}})
        EXPECT_TRUE(desk.isBlackAt(p)) << p.x << "," << p.y;
    (void)chat;
}

} // namespace
} // anonymous namespace
} // namespace nokto
