#pragma once

#include "platform/GpuDevice.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace nokto {

class SharedMemoryWindowImage;

// The drawing device of the real desktop: OpenGL 3.3 core through EGL (Mesa's llvmpipe where there is no
// GPU). Given the program's X connection it opens EGL on that connection, renders offscreen without a surface
// and draws finished frames straight into our windows through window surfaces made on first use (or ahead,
// for a prepared window, together with a context its thread takes); requests on
// one connection keep their order, so a frame drawn this way never lands before a panel change made just
// before it. Without a connection (or where EGL cannot use it) the context is surfaceless and frames are read
// back. A renderer that draws in the program's own memory (a software rasteriser) hands its frames to the
// server through shared memory instead of a window surface, whose swap would write each whole picture
// through the X socket; this is chosen once, at start, by what the driver reports. Frames are followed with
// fence syncs and timed with timestamp queries; the submitting thread's run loop polls the fences and
// reports completions.
//
// Each thread that draws has a context of its own in one share group: programs, textures and fences are
// made once and shared; framebuffers, vertex arrays, queries and the uniform buffer are per context. The
// device's own tables are guarded by one mutex; showing in a window takes a second one, as a window's
// surface may be current on one thread at a time.
class EglGpuDevice final : public GpuDevice {
public:
    explicit EglGpuDevice(RunLoop& runLoop, xcb_connection_t* connection = nullptr, int screenNumber = 0);
    ~EglGpuDevice() override;
    EglGpuDevice(const EglGpuDevice&) = delete;
    EglGpuDevice& operator=(const EglGpuDevice&) = delete;

    // May run on a thread of its own: EGL's display and the first context are made there, current on that
    // thread until `handOver`.
    std::optional<std::string> start() override;
    void handOver() override;
    void takeOver() override;
    void stop() override;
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
    void prepareWindow(std::uint32_t windowNumber, const std::optional<GpuFrame>& warmUp) override;
    bool attachThread(WorkerThread& thread) override;
    void detachThread() override;

    // Before `start`: frames reach windows through window surfaces whatever the renderer, as they do for a
    // graphics card's.
    void keepWindowSurfaces() { m_keepWindowSurfaces = true; }
    // Before `start`: a renderer that draws in software is used too, where it would otherwise refuse to start
    // (the plain drawing is faster than a GPU effect drawn by the processor); for measuring and testing the
    // GPU path on a machine without a graphics card.
    void acceptSoftwareRenderer() { m_acceptSoftware = true; }
    // Whether frames reach windows through shared memory (decided at `start`).
    bool framesThroughSharedMemory() const;
    // Threads with a context of their own, the main thread's included.
    std::size_t contextCount() const;
    // Contexts made ahead for prepared windows, not yet taken by a thread.
    std::size_t spareContextCount() const;

private:
    struct Display;
    struct ThreadContext;
    struct Target {
        unsigned texture = 0;
        int width = 0;
        int height = 0;
    };
    // A window's surface (or its shared picture) and its size in pixels. The size is read when the surface
    // is made; each frame then asks the server again without waiting and takes the answer with a later
    // frame, as asking EGL for it waits on the server, which is busiest just when an effect starts.
    struct WindowSurface {
        void* surface = nullptr;
        int width = 0;
        int height = 0;
        // The size request not yet answered, by its sequence number.
        std::optional<unsigned> sizeAsked;
        // Where frames reach the window through shared memory, in place of the surface.
        std::unique_ptr<SharedMemoryWindowImage> image;

        bool usable() const { return surface || image; }
    };

    // The calling thread's context, made current; null when it has none or it cannot be made current.
    ThreadContext* current();
    std::optional<Target> targetFor(GpuTargetId id) const;
    // Lets go of the display and the main context made by a `start` that then refuses the renderer.
    void stopDisplay();
    // The target's framebuffer in this context, made on first use; framebuffers of released targets go.
    unsigned framebufferFor(ThreadContext& context, GpuTargetId id, const Target& target);
    std::unique_ptr<ThreadContext> makeContext(std::function<void(Seconds, std::function<void()>)> postAfter);
    void destroyContext(ThreadContext& context);
    // On the main thread: one spare context a prepared window, made (or let go) here while nothing waits;
    // a new one draws `warmUp` once and copies it into `warmWindow` (0: none) without showing it.
    void keepSpareContexts(const std::optional<GpuFrame>& warmUp, std::uint32_t warmWindow);
    void warmUpContext(ThreadContext& spare, const GpuFrame& warmUp, const Target& target,
                       std::uint32_t window);
    // Takes the answer to the last size request when it has come, and asks again.
    void refreshSize(WindowSurface& window, std::uint32_t windowNumber);
    void destroyWindowSurface(WindowSurface& window);
    // Copies the target through its framebuffer, upright and stretched over `width` x `height` pixels from
    // the bottom left, into the back buffer of the window surface current in this thread's context; false
    // on an error.
    bool copyIntoWindow(unsigned framebuffer, const Target& target, int width, int height);
    // Reads the target, stretched over `width` x `height` pixels where that differs from its size, into
    // `pixels` as premultiplied ARGB words with rows from the top; false on an error.
    bool readInto(ThreadContext& context, unsigned framebuffer, const Target& target, int width, int height,
                  std::uint32_t* pixels);
    bool presentThroughSharedMemory(ThreadContext& context, unsigned framebuffer, const Target& target,
                                    WindowSurface& window, std::uint32_t windowNumber);
    // Records the frame's draws into the target's framebuffer in the current context.
    void drawFrame(ThreadContext& context, const GpuFrame& frame, const Target& target, unsigned framebuffer);
    // The window's surface, made on first use; null when the window cannot take one (remembered).
    WindowSurface* windowSurface(std::uint32_t windowNumber);
    void pollSoon(ThreadContext& context);
    void poll(ThreadContext& context);
    GpuCompletion finish(ThreadContext& context, GpuFrameId frame);

    xcb_connection_t* m_connection = nullptr;
    int m_screenNumber = 0;
    bool m_keepWindowSurfaces = false;
    bool m_acceptSoftware = false;
    std::unique_ptr<Display> m_display;
    std::string m_name;

    mutable std::mutex m_mutex; // guards what follows, up to the window mutex
    std::map<std::thread::id, std::unique_ptr<ThreadContext>> m_contexts;
    std::map<GpuTargetId, Target> m_targets;
    GpuTargetId m_nextTarget = 1;
    GpuFrameId m_nextFrame = 1;
    // Windows made ready ahead and not yet forgotten, and the contexts kept ready for their threads.
    std::set<std::uint32_t> m_preparedWindows;
    std::vector<std::unique_ptr<ThreadContext>> m_spareContexts;
    // The first context, let go of by the thread that started the device and not yet taken over.
    std::unique_ptr<ThreadContext> m_handedOver;
    std::thread::id m_mainThread;

    std::mutex m_windowMutex; // held while a window's surface is used or let go
    // By window number; a null surface marks a window that cannot take one.
    std::map<std::uint32_t, WindowSurface> m_windowSurfaces;

    RunLoop& m_runLoop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
