#include "backends/linux/EglGpuDevice.h"
#include "backends/linux/QtRunLoop.h"
#include "effects/FXGPU.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace nokto {
namespace {
namespace gpu_panel_present_bench {

// A 1920 x 1080 window of the ARGB visual (the effect panels' visual under a compositing manager; the
// root's visual without one) and the GPU renderer on the same connection.
struct PanelGpu {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QtRunLoop> loop;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    std::unique_ptr<EglGpuDevice> device;
    std::unique_ptr<FXGPU> gpu;
    std::uint8_t depth = 24;

    PanelGpu() {
        static int argc = 1;
        static char name[] = "nokto_x11_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        loop = std::make_unique<QtRunLoop>();
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_visualid_t visual = screen->root_visual;
        for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
            if (depths.data->depth == 32 && depths.data->visuals_len > 0) {
                visual = xcb_depth_visuals_iterator(depths.data).data->visual_id;
                depth = 32;
                break;
            }
        const xcb_colormap_t colormap = xcb_generate_id(connection);
        xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
        window = xcb_generate_id(connection);
        const std::uint32_t values[] = {0u, 0u, 1u, colormap};
        xcb_create_window(connection, depth, window, screen->root, 0, 0, 1920, 1080, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                          values);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        device = std::make_unique<EglGpuDevice>(*loop, connection, screenNumber);
        device->acceptSoftwareRenderer();
        gpu = FXGPU::create(*device, *loop);
    }
};

PanelGpu* panelGpu() {
    if (!std::getenv("DISPLAY"))
        return nullptr;
    static PanelGpu shared;
    return shared.gpu ? &shared : nullptr;
}

// One snap frame of a 1920 x 1080 screen from encoding until it is on the panel: drawn straight into the
// panel's window (range 1) or read back and put into the window as an image (range 0, the way without a
// window surface). "ofFrame60Hz" is the share of a 60 Hz frame (16.7 ms) it takes.
void BM_GpuFrameOntoPanel(benchmark::State& state) {
    PanelGpu* p = panelGpu();
    if (!p) {
        state.SkipWithError("no X display or no OpenGL device");
        return;
    }
    const bool straight = state.range(0) == 1;
    const GpuRing ring = p->gpu->takeSurfaces(1920, 1080);
    FXGPUFrameParams params;
    params.kind = FXGPUKind::snap;
    params.dark = true;
    params.progress = 0.5;
    params.duration = 1;
    params.wake = {960, 540};
    const xcb_gcontext_t gc = xcb_generate_id(p->connection);
    xcb_create_gc(p->connection, gc, p->window, 0, nullptr);
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(p->connection) * 4 - 64;
    const int rowsPerRequest = int(maxBytes / (1920 * 4));
    std::size_t next = 0;
    const auto show = [&](const GpuSurface& surface) {
        if (straight) {
            benchmark::DoNotOptimize(p->gpu->presentInWindow(surface, p->window));
            return;
        }
        const std::optional<Image> image = p->gpu->readBack(surface);
        for (int y = 0; image && y < image->height; y += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image->height - y);
            xcb_put_image(p->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, p->window, gc, 1920, std::uint16_t(rows), 0,
                          std::int16_t(y), 0, p->depth, std::uint32_t(1920 * 4 * rows), reinterpret_cast<const std::uint8_t*>(image->pixels.data() + std::size_t(y) * 1920));
        }
        free(xcb_get_input_focus_reply(p->connection, xcb_get_input_focus(p->connection), nullptr)); // round trip
    };
    // The driver builds its code on first use; that is not a frame's cost.
    if (const std::optional<GpuFrameId> warm = p->gpu->encode(params, ring[2], {})) {
        p->gpu->wait(*warm, std::nullopt);
        show(ring[2]);
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        params.elapsed += 1.0 / 60;
        const GpuSurface& surface = ring[next];
        next = (next + 1) % ring.size();
        if (const std::optional<GpuFrameId> frame = p->gpu->encode(params, surface, {}))
            p->gpu->wait(*frame, std::nullopt);
        show(surface);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    xcb_free_gc(p->connection, gc);
    p->gpu->returnSurfaces(ring, false);
    if (state.iterations() > 0)
        state.counters["ofFrame60Hz"] = elapsed.count() / double(state.iterations()) / (1.0 / 60);
}

BENCHMARK(BM_GpuFrameOntoPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // anonymous namespace
} // namespace nokto
