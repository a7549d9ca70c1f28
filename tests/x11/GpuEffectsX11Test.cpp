#include "hub/Controller.h"
#include "backends/linux/EglGpuDevice.h"
#include "backends/linux/LinuxDesktop.h"
#include "common/Log.h"
#include "platform/WorkerThread.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <variant>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace gpu_effects_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

// Going dark with a GPU effect on the real desktop: frames drawn with OpenGL (llvmpipe under Xvfb) on the
// effect panel, which shows their translucency only under a compositing manager. Without one the black comes
// at once. Either way the lit client keeps its hole.
class GpuEffectsX11Test : public test::X11DesktopFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LogFile::configure(desktop->platform().paths.logs());
        // The GPU path itself, on Xvfb's software renderer.
        dynamic_cast<EglGpuDevice&>(desktop->platform().gpu).acceptSoftwareRenderer();
        Defaults& defaults = desktop->platform().defaults;
        defaults.set("wakeEffect", Value("snap"));
        // Going dark with snap lasts 1.6 / 0.4 x 1.25 = 5 s.
        defaults.set("effectSeconds", Value(1.6));
        if (GetParam()) {
            char name[] = "xcompmgr";
            char* argv[] = {name, nullptr};
            ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
            ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().compositorRunning(); }));
        }
    }
    void TearDown() override {
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        LogFile::configure("");
        X11DesktopFixture::TearDown();
    }

    void shot(const std::string& name) {
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/gpu-effect-" + name + (GetParam() ? "-composited" : "-plain") + ".png"});
    }

    // Black pixels of a 32-pixel grid over the screen, outside the client.
    std::pair<int, int> blackOutsideClient() {
        const Image image = test::screenshot(desktop->connection());
        int blackCount = 0, total = 0;
        for (int y = 16; y < image.height; y += 32)
            for (int x = 16; x < image.width; x += 32) {
                if (x >= 90 && x < 410 && y >= 110 && y < 330)
                    continue;
                ++total;
                if (test::rgbAt(image, x, y) == black)
                    ++blackCount;
            }
        return {blackCount, total};
    }

    long logLines(const std::string& prefix) {
        LogFile::writePending(std::chrono::milliseconds(500));
        std::ifstream in(LogFile::logPath());
        long n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                ++n;
        return n;
    }

    // Threads of this process (the program runs in it) that run effect frames.
    static int effectThreads() {
        int count = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            count += name == "umbrafold.fx";
        }
        return count;
    }

    // A finished frame drawn straight into a panel's window: the picture's top at the window's top,
    // stretched over it, its translucency shown by the compositing manager (without one the panel has no
    // alpha); a window that grows is filled by the frames that follow.
    void drawAFinishedFrameIntoAPanelWindow(GpuDevice& device, const std::string& shotName) {
        TestClient under(0xFFFFFF, RootRect{600, 260, 280, 280}, "under");
        ASSERT_TRUE(test::waitUntil([&] { return pixel(740, 400) == 0xFFFFFF; }));

        // The top half of the picture opaque red, the bottom half half-covering blue (premultiplied).
        const auto program = device.compileProgram(
            {"#version 330 core\nvoid main() { vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
             " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n",
             "#version 330 core\nout vec4 colour;\nvoid main() {"
             " colour = gl_FragCoord.y < 50.0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.5, 0.5); }\n"});
        ASSERT_TRUE(std::holds_alternative<GpuProgramId>(program)) << std::get<std::string>(program);
        const std::optional<GpuSurface> target = device.makeRenderTarget(100, 100);
        ASSERT_TRUE(target);
        GpuFrame frame{target->id, {GpuDraw{std::get<GpuProgramId>(program)}}};
        const std::optional<GpuFrameId> submitted = device.submit(frame, [](GpuCompletion) {});
        ASSERT_TRUE(submitted);
        ASSERT_TRUE(device.wait(*submitted, std::nullopt));

        Panels& panels = desktop->platform().panels;
        // Screen points from the bottom-left: root 640...840 across, 300...500 down.
        const PanelId panel = panels.create({"effect", Rect{640, 300, 200, 200}, 1000, Color::clear(), true, false});
        panels.orderFront(panel);
        ASSERT_TRUE(test::waitUntil([&] { return panels.isVisible(panel); }));
        const std::uint32_t window = panels.windowNumber(panel);
        ASSERT_TRUE(test::waitUntil([&] { return device.presentInWindow(target->id, window) && pixel(740, 340) == 0xFF0000; }));
        // Over white the blue half blends to light blue; a panel without alpha shows the stored values.
        const std::uint32_t bottom = GetParam() ? 0x8080FF : 0x000080;
        const auto near = [](std::uint32_t a, std::uint32_t b) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
                    return false;
            return true;
        };
        EXPECT_TRUE(test::waitUntil([&] { return near(pixel(740, 460), bottom); })) << std::hex << pixel(740, 460);
        EXPECT_EQ(pixel(740, 398), 0xFF0000u);
        EXPECT_EQ(pixel(660, 310), 0xFF0000u);
        shot(shotName);

        // A window that grows: the frames that follow fill it (root 640...940 across, 300...600 down).
        panels.setFrame(panel, Rect{640, 200, 300, 300});
        EXPECT_TRUE(test::waitUntil([&] {
            return device.presentInWindow(target->id, window) && pixel(900, 440) == 0xFF0000 &&
                   near(pixel(860, 520), bottom);
        })) << std::hex << pixel(900, 440) << " " << pixel(860, 520);
        device.forgetWindow(window);
        device.releaseRenderTarget(target->id);
        panels.destroy(panel);
    }

    // The program was launched before any compositing manager ran, so nothing has started the device yet.
    EglGpuDevice* unstartedDevice() {
        auto* device = dynamic_cast<EglGpuDevice*>(&desktop->platform().gpu);
        return device && device->name().empty() ? device : nullptr;
    }

    const RootRect clientRoot{100, 120, 300, 200};
    pid_t compositor = -1;
};

TEST_P(GpuEffectsX11Test, GoingDarkKeepsTheLitHoleAndEndsBlack) {
    TestClient client(red, clientRoot, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }));
    // A pinned window stays lit through the black.
    controller->keep.pins->toggle(client.window());
    ASSERT_TRUE(controller->keep.pins->ids().count(client.window()));
    if (GetParam()) {
        // Asked once, the renderer starts on a thread of its own; the black-out comes once it is ready, as it
        // does after a launch under a compositing manager.
        ASSERT_TRUE(test::waitUntil([&] { return controller->overlay->gpuRendererAvailable(); }, 10.0));
    }
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());

    if (GetParam()) {
        // Part of the screen is black while the rest still shows the desktop.
        EXPECT_TRUE(test::waitUntil([&] {
            const auto [blackCount, total] = blackOutsideClient();
            return blackCount > total / 10 && blackCount < total - total / 10;
        }, 4.0));
        EXPECT_EQ(pixel(250, 220), red);
        // The frames are encoded and shown on the effect's own thread.
        EXPECT_EQ(effectThreads(), 1);
        shot("during");
    }
    EXPECT_TRUE(test::waitUntil([&] {
        const auto [blackCount, total] = blackOutsideClient();
        return blackCount == total;
    }, 8.0));
    EXPECT_EQ(pixel(250, 220), red);
    EXPECT_TRUE(test::waitUntil([&] { return effectThreads() == 0; }, 2.0));
    shot("end");
    if (GetParam())
        EXPECT_TRUE(test::waitUntil([&] { return logLines("effect snap dark 1280x800 (drawn at ") == 1; }, 3.0));
    else
        EXPECT_EQ(logLines("effect snap dark 1280x800 (drawn at "), 0);
}

// The renderer under Xvfb draws in software: its frames reach the window through shared memory.
TEST_P(GpuEffectsX11Test, AFinishedFrameIsDrawnStraightIntoThePanelWindow) {
    EglGpuDevice* device = unstartedDevice();
    ASSERT_TRUE(device);
    const std::optional<std::string> error = device->start();
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(device->framesThroughSharedMemory());
    drawAFinishedFrameIntoAPanelWindow(*device, "window");
}

// A graphics card's frames go through the window's surface; they show the same.
TEST_P(GpuEffectsX11Test, AFinishedFrameIsDrawnTheSameThroughAWindowSurface) {
    EglGpuDevice* device = unstartedDevice();
    ASSERT_TRUE(device);
    device->keepWindowSurfaces();
    const std::optional<std::string> error = device->start();
    ASSERT_FALSE(error) << *error;
    EXPECT_FALSE(device->framesThroughSharedMemory());
    drawAFinishedFrameIntoAPanelWindow(*device, "window-surface");
}

// A window made ready ahead (as the resting black's wake panel is): its surface and a context wait, and
// nothing shows; the effect thread takes that context instead of making its own and draws straight into
// the window; once the window is let go, no context is kept for it.
TEST_P(GpuEffectsX11Test, AnEffectThreadDrawsIntoAWindowMadeReadyAheadWithTheContextKeptForIt) {
    auto* device = dynamic_cast<EglGpuDevice*>(&desktop->platform().gpu);
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->name().empty());
    const std::optional<std::string> error = device->start();
    ASSERT_FALSE(error) << *error;
    const auto program = device->compileProgram(
        {"#version 330 core\nvoid main() { vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
         " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n",
         "#version 330 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }\n"});
    ASSERT_TRUE(std::holds_alternative<GpuProgramId>(program)) << std::get<std::string>(program);
    const std::optional<GpuSurface> target = device->makeRenderTarget(64, 64);
    ASSERT_TRUE(target);
    const std::optional<GpuFrameId> submitted =
        device->submit({target->id, {GpuDraw{std::get<GpuProgramId>(program)}}}, [](GpuCompletion) {});
    ASSERT_TRUE(submitted);
    ASSERT_TRUE(device->wait(*submitted, std::nullopt));

    Panels& panels = desktop->platform().panels;
    const PanelId panel = panels.create({"effect", Rect{640, 300, 200, 200}, 1000, Color::clear(), true, false});
    panels.orderFront(panel);
    ASSERT_TRUE(test::waitUntil([&] { return panels.isVisible(panel); }));
    const std::uint32_t window = panels.windowNumber(panel);
    // The kept context is warmed with the frame's program and its copies into the window, none of which
    // is shown.
    device->prepareWindow(window, GpuFrame{target->id, {GpuDraw{std::get<GpuProgramId>(program)}}});
    EXPECT_EQ(device->spareContextCount(), 1u);
    EXPECT_NE(pixel(740, 340), red);

    std::unique_ptr<WorkerThread> thread = desktop->platform().runLoop.makeWorkerThread("test.fx");
    std::atomic<int> attached{-1};
    std::atomic<std::size_t> sparesLeft{99};
    std::atomic<bool> shown{false};
    thread->post([&] {
        attached = device->attachThread(*thread) ? 1 : 0;
        sparesLeft = device->spareContextCount();
    });
    ASSERT_TRUE(test::waitUntil([&] { return attached.load() >= 0; }));
    ASSERT_EQ(attached.load(), 1);
    EXPECT_EQ(sparesLeft.load(), 0u);
    EXPECT_EQ(device->contextCount(), 2u);
    EXPECT_TRUE(test::waitUntil([&] {
        thread->post([&] { shown = device->presentInWindow(target->id, window) || shown; });
        return shown.load() && pixel(740, 340) == red;
    })) << std::hex << pixel(740, 340);
    std::atomic<bool> detached{false};
    thread->post([&] {
        device->detachThread();
        detached = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return detached.load(); }));
    thread.reset();
    EXPECT_EQ(device->contextCount(), 1u);

    device->forgetWindow(window);
    EXPECT_EQ(device->spareContextCount(), 0u);
    device->releaseRenderTarget(target->id);
    panels.destroy(panel);
}

INSTANTIATE_TEST_SUITE_P(Compositing, GpuEffectsX11Test, ::testing::Bool());

} // namespace
} // anonymous namespace
} // namespace nokto
