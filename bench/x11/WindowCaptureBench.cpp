#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/XConnection.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace nokto {
namespace {
namespace window_capture_bench {

// One capture of a 1280 x 720 rectangle of another client's window through XComposite, as the black-bar
// trimmer takes it, reported as a fraction of the 0.18 s between two scans of an unsettled trim
// ("rescanFraction"). Needs an X display; skipped without one.
void BM_CaptureOf1280x720Rectangle(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    // The connection reads its events through Qt's event loop.
    static int argc = 1;
    static char name[] = "nokto_x11_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    XConnection x;
    if (!x.isConnected()) {
        state.SkipWithError("cannot connect to the X display");
        return;
    }
    // A plain client window of its own connection, mapped without a window manager's frame.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {0x282828u, 1u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1400, 800, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the window is mapped

    EwmhWindowList list(x);
    const WindowRect area{40, 40, 1280, 720};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto image = list.windowImage(window, area);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!image) {
            state.SkipWithError("capture failed");
            break;
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["rescanFraction"] = seconds / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / 0.18;
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
}
BENCHMARK(BM_CaptureOf1280x720Rectangle)->Unit(benchmark::kMillisecond);

} // namespace
} // anonymous namespace
} // namespace nokto
