#include "app/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "blackout/BlackoutWiring.h"
#include "lighting/KeepWiring.h"
#include "lighting/LightingWiring.h"
#include "overlay/Overlay.h"
#include "support/x11/TemporaryFolder.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace nokto {
namespace {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// The real desktop with the controller, the overlay, the lighting and the pins wired in-process, its
// settings and logs in a private folder.
class PinnedWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        for (const char* variable : variables) {
            const char* old = std::getenv(variable);
            saved.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(variable, folder.path().c_str(), 1);
        }
        desktop = std::make_unique<LinuxDesktop>();
        ASSERT_TRUE(desktop->isConnected());
        Platform p = desktop->platform();
        overlay = std::make_unique<Overlay>(
            OverlayServices{p.panels, p.runLoop, p.clock, p.screens, p.input, static_cast<std::int32_t>(getpid())});
        controller = std::make_unique<Controller>(p);
        connectBlackoutToScene(*controller);
        connectOverlay(*controller, *overlay);
        connectLightingToScene(*controller);
        connectLightingToOverlay(*controller, *overlay);
        connectLightingToBlackout(*controller);
        connectKeep(*controller);
        p.defaults.set("wakeEffect", Value("instant"));
        controller->scheduleTick(false);
    }

    void TearDown() override {
        controller.reset();
        overlay.reset();
        desktop.reset();
        for (const auto& [variable, value] : saved) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
    }

    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(desktop->connection()), x, y); }

    static constexpr const char* variables[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    test::TemporaryFolder folder;
    std::unique_ptr<LinuxDesktop> desktop;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Controller> controller;
};

TEST_F(PinnedWindowX11Test, APinnedWindowStaysLitThroughABlackOut) {
    TestClient pinned(red, {100, 120, 300, 200}, "pinned");
    TestClient other(green, {500, 120, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(650, 220) == green; }));

    controller->keep.pins->toggle(pinned.window());
    ASSERT_TRUE(controller->keep.pins->ids().count(pinned.window()));
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());
    EXPECT_TRUE(test::waitUntil([&] { return pixel(650, 220) == black && pixel(50, 50) == black; }));
    EXPECT_EQ(pixel(250, 220), red);
}

} // namespace
} // namespace nokto
