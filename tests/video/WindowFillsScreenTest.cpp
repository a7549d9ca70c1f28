// Full-screen and side-by-side windows, through the program as composed: such a window is neither backed
// nor centred.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace window_fills_screen_test {

// The process number follows from the id (id 1 gives 501, id 2 gives 502), so windows with
// different ids also belong to different processes.
WindowInfo windowAt(std::uint32_t id, const WindowRect& bounds) {
    WindowInfo w;
    w.id = id;
    w.pid = 500 + static_cast<std::int32_t>(id);
    w.bounds = bounds;
    return w;
}

TEST(WindowFillsScreenTest, FullScreenAndTiledWindows) {
    SimDesktop desk;
    // Screen frames count upwards and window bounds downwards from the main screen's top. The
    // second screen's top edge is at 800, so a window filling it starts at 1080 - 800 = 280, as in
    // the cases below.
    desk.setScreens({ScreenInfo{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, "Main"},
                     ScreenInfo{2, {1920, 0, 1280, 800}, {1920, 0, 1280, 760}, "Side"}});
    auto program = composeProgram(desk.platform());
    VideoDetection& video = program->controller().videoDetection();

    struct Case {
        const char* name;
        WindowRect window;
        std::vector<WindowRect> others;
        bool fills;
    };
    // Each pair of halves spans its screen exactly, for example 954 + 12 + 954 = 1920, so the gap
    // alone decides between the first four pairs: 4 and 12 pass, 2 and 30 fail. The last pair also
    // has a 12-point gap (2550 to 2562), but its screen has 760 usable points out of 800.
    const std::vector<Case> cases = {
        {"full screen", {0, 0, 1920, 1080}, {}, true},
        {"full screen within the tolerances", {1.5, 0.5, 1918.5, 1079.5}, {}, true},
        {"one point short of the height is still full", {0, 0, 1920, 1079}, {}, true},
        {"two points short of the height", {0, 0, 1920, 1078}, {}, false},
        {"a window in the middle", {300, 200, 1280, 720}, {}, false},
        {"full screen on the second screen", {1920, 280, 1280, 800}, {}, true},
        {"left half beside the right half, 12 pt gap", {0, 0, 954, 1080}, {{966, 0, 954, 1080}}, true},
        {"right half beside the left half, 4 pt gap", {962, 0, 958, 1080}, {{0, 0, 958, 1080}}, true},
        {"halves with a 30 pt gap", {0, 0, 945, 1080}, {{975, 0, 945, 1080}}, false},
        {"halves with a 2 pt gap", {0, 0, 959, 1080}, {{961, 0, 959, 1080}}, false},
        {"a half alone", {0, 0, 954, 1080}, {}, false},
        {"the other window does not fill the height", {0, 0, 954, 1080}, {{966, 0, 954, 900}}, false},
        {"halves under a bar on the screen's top", {1920, 280, 630, 800}, {{2562, 280, 638, 800}}, false},
    };
    for (const Case& c : cases) {
        std::vector<WindowInfo> list;
        std::uint32_t id = 2;
        for (const WindowRect& r : c.others)
            list.push_back(windowAt(id++, r));
        const WindowInfo w = windowAt(1, c.window);
        // The tested window is in its own list, as "a half alone" needs: it must not count as its
        // own neighbour.
        list.push_back(w);
        EXPECT_EQ(video.windowFillsScreenOrTile(w, list), c.fills) << c.name;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
