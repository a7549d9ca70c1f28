// The lighting's questions about found videos: the clamp of a found rectangle to its window as a table, and,
// through the program as composed, the kept browser window's crop, its player status and its lit video part.
#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"
#include "video/VideoCrops.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace nokto {
namespace {
namespace video_crops_test {

using json = nlohmann::json;

TEST(ClampVideoRect, CutsToTheWindowAndLightsTheWholeWindowForFillingPlayers) {
    // The right edge is at 900 and the bottom at 700, which the cut cases below are measured
    // against.
    const WindowRect bounds{100, 100, 800, 600};
    const double inf = std::numeric_limits<double>::infinity();
    // An empty expected value means there is no crop, so the whole window is lit.
    struct Case {
        const char* name;
        std::optional<WindowRect> rect;
        bool isVideo;
        std::optional<WindowRect> expected;
    };
    // The rectangle that reaches beyond runs from 600 to 1000 and from 500 to 800, so it is cut to
    // 300 by 200. One that covers the window gives no crop for a mere player but the window's
    // bounds for a real video. A zero or infinite side gives no crop either.
    const Case cases[] = {
        {"none", std::nullopt, true, std::nullopt},
        {"inside", WindowRect{200, 200, 320, 180}, true, WindowRect{200, 200, 320, 180}},
        {"reaching beyond is cut", WindowRect{600, 500, 400, 300}, true, WindowRect{600, 500, 300, 200}},
        {"wholly outside", WindowRect{1000, 100, 200, 200}, true, std::nullopt},
        {"a player filling the window", WindowRect{50, 50, 900, 700}, false, std::nullopt},
        {"a video filling the window", WindowRect{50, 50, 900, 700}, true, bounds},
        {"zero width", WindowRect{200, 200, 0, 100}, true, std::nullopt},
        {"infinite", WindowRect{200, 200, inf, 100}, true, std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(clampVideoRect(k.rect, k.isVideo, bounds), k.expected) << k.name;
}

// Lets the test decide which app counts as playing media.
struct ScriptedMedia : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

class VideoCropsTest : public ::testing::Test {
protected:
    static constexpr pid_t browserPid = 71;
    const WindowRect bounds{100, 100, 1280, 800};
    const WindowRect player{200, 240, 800, 450};

    // Builds the desktop, launches the program and runs a whole black-out, so the test body starts
    // with the browser window kept and its video found.
    VideoCropsTest() {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 0});
        // Owner pid, title and bounds agree with the accessibility tree below, which is how the
        // two are known as one window.
        SimWindowSpec spec{};
        spec.pid = browserPid;
        spec.owner = "Chromium";
        spec.title = "Talk - Chromium";
        spec.bounds = bounds;
        desk.addWindow(spec);
        const auto frame = [](const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); };
        json video{{"role", "AXVideo"}, {"roleDescription", "video"}, {"frame", frame(player)}, {"children", json::array()}};
        json web{{"role", "AXWebArea"}, {"frame", frame({100, 180, 1280, 720})}, {"children", json::array({video})}};
        json window{{"role", "AXWindow"}, {"title", "Talk - Chromium"}, {"frame", frame(bounds)},
                    {"children", json::array({web})}};
        desk.accessibility().loadApp(browserPid, json{{"windows", json::array({window})}});
        // Must be filled before the black-out, because it is what marks the browser's window as
        // the one to keep.
        activity.media.appPIDs = {browserPid};
        activity.media.reasons[browserPid] = "video power assertion";
        program = composeProgram(desk.platform(), {.activity = &activity});
        program->launch();
        // Needs the composed program, as c() dereferences it. The 4 s let the overlay and the
        // video search settle.
        c().performBlackOutNow();
        desk.runLoop().advanceBy(4);
    }
    // Takes the program down while the desktop and the scripted activity it points to still exist.
    ~VideoCropsTest() override {
        program.reset();
        LogFile::configure("");
    }
    Controller& c() { return program->controller(); }

    SimDesktop desk;
    ScriptedMedia activity;
    std::unique_ptr<Program> program;
};

TEST_F(VideoCropsTest, TheKeptVideoIsThePlayerPartUntilTheWholeWindowIsAsked) {
    ASSERT_TRUE(c().lighting.kept);
    // A copy, so the checks after the layout change still ask about the same window.
    const WindowInfo kept = *c().lighting.kept;
    EXPECT_TRUE(c().videoDetection().isPlayerWindow(kept));
    const auto parts = c().videoDetection().litVideoRects();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].first.id, kept.id);
    // The stream's lit part: the video, its edges rounded in by at most a couple of points.
    const Rect expected = toScreen(player, 1080);
    EXPECT_NEAR(parts[0].second.x, expected.x, 2);
    EXPECT_NEAR(parts[0].second.y, expected.y, 2);
    EXPECT_NEAR(parts[0].second.width, expected.width, 3);
    EXPECT_NEAR(parts[0].second.height, expected.height, 3);

    c().lighting.videoMissing = true; // a missed walk is being counted
    EXPECT_TRUE(c().videoDetection().litVideoRects().empty());
    // Put back, so that the empty list after the layout change cannot come from this flag.
    c().lighting.videoMissing = false;

    // Takes effect without advancing the run loop: the window stays kept, but it no longer counts
    // as a player and no separate video part is reported.
    desk.defaults().set("streamLayout", Value("whole"));
    EXPECT_FALSE(c().videoDetection().isPlayerWindow(kept));
    EXPECT_TRUE(c().videoDetection().litVideoRects().empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
