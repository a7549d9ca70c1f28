#include "LetterboxedPicture.h"

#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"
#include "support/ReadFile.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace trimmed_video_hole_test {

// Activity monitoring that keeps the player lit for media at the black-out.
struct KeepsThePlayer : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

// The whole program on the simulated desktop: the kept player's video is lit, and once the trimmer has
// confirmed the letterbox bars of its picture, the bars go dark with the rest and only the film shows.
TEST(TrimmedVideoHoleTest, ConfirmedBarsOfTheKeptVideoGoDark) {
    SimDesktop desk;
    LogFile::configure(desk.paths().logs());
    desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("wakeEffect", Value("instant"));
    KeepsThePlayer activity;
    auto program = composeProgram(desk.platform(), {.activity = &activity});
    Controller& c = program->controller();
    program->launch();

    SimWindowSpec spec;
    spec.pid = 71;
    spec.owner = "Player";
    spec.bounds = {100, 100, 1280, 720};
    spec.color = {0.2, 0.4, 0.8, 1};
    const std::uint32_t player = desk.addWindow(spec);
    desk.windows().setWindowPicture(player, test::letterboxedPicture(1280, 720, 90));
    activity.media.appPIDs = {71};
    activity.media.reasons[71] = "video power assertion";
    c.performBlackOutNow();
    desk.runLoop().advanceBy(2);
    ASSERT_TRUE(c.overlay->isShown);

    // The video the finder would report: the whole client area of the player.
    c.lighting.video = VideoFinder::Found{spec.bounds, spec.bounds, "video", VideoFinder::Step::video, spec.bounds, {}};
    const Point inTopBar{700, 1080 - 130};
    const Point inPicture{700, 1080 - 480};
    ASSERT_TRUE(c.withWindowSceneUnmaintained([&] { c.applyLitScene(); }));
    EXPECT_FALSE(desk.isBlackAt(inTopBar)) << "the bars show until two scans agree";
    desk.runLoop().advanceBy(0.5);

    EXPECT_TRUE(desk.isBlackAt(inTopBar));
    EXPECT_TRUE(desk.isBlackAt({700, 1080 - 800})) << "the bottom bar";
    EXPECT_FALSE(desk.isBlackAt(inPicture));
    const auto entry = c.videoDetection().barTrimmer()->entry(player);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->insets, (BarInsets{0, 0, 92, 92}));

    c.buildStateSnapshot();
    const auto state = nlohmann::json::parse(test::readFile(desk.paths().logs() + "/Nokto-state.json"));
    EXPECT_EQ(state["video"]["barTrim"],
              nlohmann::json::parse(R"({"left": 0, "right": 0, "top": 92, "bottom": 92, "locked": true,
                                        "rawWidth": 1280, "rawHeight": 720})"));
    program.reset();
    LogFile::configure("");
}

} // namespace
} // anonymous namespace
} // namespace nokto
