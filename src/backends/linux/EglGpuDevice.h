#pragma once

#include "platform/GpuDevice.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <map>
#include <memory>

struct xcb_connection_t;

namespace nokto {

// The drawing device of the real desktop: OpenGL 3.3 core through EGL (Mesa's llvmpipe where there is no
// GPU). Given the program's X connection it opens EGL on that connection, renders offscreen without a surface
// and draws finished frames straight into our windows through window surfaces made on first use; requests on
// one connection keep their order, so a frame drawn this way never lands before a panel change made just
// before it. Without a connection (or where EGL cannot use it) the context is surfaceless and frames are read
// back. Frames are followed with fence syncs and timed with timestamp queries; the run loop polls the fences
// and reports completions.
class EglGpuDevice final : public GpuDevice {
public:
    explicit EglGpuDevice(RunLoop& runLoop, xcb_connection_t* connection = nullptr, int screenNumber = 0);
    ~EglGpuDevice() override;
    EglGpuDevice(const EglGpuDevice&) = delete;
    EglGpuDevice& operator=(const EglGpuDevice&) = delete;

    std::optional<std::string> start() override;
    std::string name() const override { return m_name; }
    std::variant<GpuProgramId, std::string> compileProgram(const GpuProgramSource& source) override;
    std::optional<GpuTextureId> makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) override;
    std::optional<GpuSurface> makeRenderTarget(int width, int height) override;
    void releaseRenderTarget(GpuTargetId target) override;
    std::optional<GpuFrameId> submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) override;
    std::optional<GpuCompletion> wait(GpuFrameId frame, std::optional<Seconds> timeout) override;
    std::optional<Image> readBack(GpuTargetId target) override;
    bool presentInWindow(GpuTargetId target, std::uint32_t windowNumber) override;
    void forgetWindow(std::uint32_t windowNumber) override;

private:
    struct Context;
    struct Target {
        unsigned texture = 0;
        unsigned framebuffer = 0;
        int width = 0;
        int height = 0;
    };
    struct InFlight {
        void* fence = nullptr;
        unsigned queries[2] = {0, 0};
        bool failed = false;
        std::function<void(GpuCompletion)> completed;
    };

    bool makeCurrent();
    // The window's surface, made on first use; null when the window cannot take one (remembered).
    void* windowSurface(std::uint32_t windowNumber);
    void pollSoon();
    void poll();
    GpuCompletion finish(GpuFrameId frame);

    RunLoop& m_runLoop;
    xcb_connection_t* m_connection = nullptr;
    int m_screenNumber = 0;
    std::unique_ptr<Context> m_context;
    // By window number; a null surface marks a window that cannot take one.
    std::map<std::uint32_t, void*> m_windowSurfaces;
    std::string m_name;
    unsigned m_vertexArray = 0;
    unsigned m_uniformBuffer = 0;
    std::map<GpuTargetId, Target> m_targets;
    std::map<GpuFrameId, InFlight> m_inFlight;
    GpuTargetId m_nextTarget = 1;
    GpuFrameId m_nextFrame = 1;
    bool m_polling = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
