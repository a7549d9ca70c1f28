#include "app/Controller.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"
#include "blackout/BlackoutWiring.h"
#include "lighting/LightingWiring.h"
#include "overlay/Overlay.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {

// The whole path on the simulated desktop: a black-out lays the lit scene out on the black overlay, and
// what a user would see is the lit windows and black everywhere else.
class LitSceneRenderTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::uint32_t display = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Controller> controller;
    static constexpr Color blue{0.2, 0.4, 0.8, 1};
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr Color green{0.1, 0.8, 0.2, 1};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("wakeEffect", Value("instant"));
        overlay = std::make_unique<Overlay>(OverlayServices{desk.panels(), desk.runLoop(), desk.runLoop(), desk.screens(),
                                                            desk.input(), desk.workspace().ownPid()});
        controller = std::make_unique<Controller>(desk.platform());
        connectBlackoutToScene(*controller);
        connectOverlay(*controller, *overlay);
        connectLightingToScene(*controller);
        connectLightingToOverlay(*controller, *overlay);
        connectLightingToBlackout(*controller);
    }

    void TearDown() override {
        controller.reset();
        overlay.reset();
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
    controller->blackout.hooks.chooseKeptWindow = [&] {
        controller->lighting.kept = player;
        return KeptChoice{player, "media: test"};
    };
    controller->lighting.alwaysLitNow = {notes};

    controller->performBlackOutNow();
    desk.runLoop().advanceBy(2);
    ASSERT_TRUE(overlay->isShown);

    EXPECT_TRUE(shows({150, 150}, blue)) << "the kept window";
    EXPECT_TRUE(shows({700, 200}, red)) << "an always-lit window";
    EXPECT_TRUE(desk.isBlackAt({480, 380})) << "where the unlit window in front cuts the kept one";
    EXPECT_TRUE(desk.isBlackAt({600, 500})) << "the unlit window";
    for (Point p : {Point{50, 50}, Point{550, 50}, Point{950, 750}, Point{520, 200}})
        EXPECT_TRUE(desk.isBlackAt(p)) << p.x << "," << p.y;
    (void)chat;
}

} // namespace
} // namespace nokto
