#pragma once

#include "platform/Clock.h"
#include "platform/Drawing.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nokto {

class WorkerThread;

using GpuProgramId = std::uint32_t;
using GpuTextureId = std::uint32_t;
using GpuTargetId = std::uint32_t;
using GpuFrameId = std::uint64_t;

// A texture the device can render into and read back, with its pixel size.
struct GpuSurface {
    GpuTargetId id = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const GpuSurface&, const GpuSurface&) = default;
};

// How a draw meets what the target already holds.
enum class GpuBlend {
    replace,            // the draw writes every pixel it covers
    premultipliedOver,  // one, one minus source alpha
    additive,           // one, one
};

// One draw of a frame: a program run over `vertexCount` vertices per instance, made from the vertex index
// alone (no vertex buffers), with a 64-byte uniform block and one texture bound for both stages.
struct GpuDraw {
    GpuProgramId program = 0;
    GpuBlend blend = GpuBlend::replace;
    std::array<std::uint8_t, 64> uniforms{};
    GpuTextureId texture = 0;
    int vertexCount = 3;
    int instanceCount = 1;
};

// The draws of one frame into one target, in order. The target is not cleared first.
struct GpuFrame {
    GpuTargetId target = 0;
    std::vector<GpuDraw> draws;
};

// How a submitted frame ended: `completed` false when the device reported an error; `gpuMilliseconds` is
// the execution time the device measured, 0 when it could not.
struct GpuCompletion {
    bool completed = false;
    double gpuMilliseconds = 0;
};

// Programs compiled from source at run time: the vertex and fragment stage as text.
struct GpuProgramSource {
    std::string vertex;
    std::string fragment;
};

// A drawing device: programs compiled at run time, textures, render targets, frames submitted without
// waiting, fences whose completion is reported on the submitting thread's run loop, and read-back. It is
// started, and its programs and textures made, on one thread: the main one, or a thread of its own that then
// hands it over to the main one (loading a driver and compiling programs can take a second). Worker threads
// that attach themselves may then submit, wait, read back and show frames at the same time as the main
// thread, each through a context of its own that shares the programs, textures and targets.
class GpuDevice {
public:
    virtual ~GpuDevice() = default;

    // Opens the device; an error text when it cannot be had. Called before anything else, and again only
    // after `stop`.
    virtual std::optional<std::string> start() = 0;
    // On the thread that called `start`, once it is done with the device: what it drew with is current
    // there no more, ready for the thread that calls `takeOver`.
    virtual void handOver() {}
    // On the thread that uses the device from now on (the main one): takes what `handOver` let go of.
    virtual void takeOver() {}
    // Lets go of everything the device holds (contexts, programs, textures, targets, what it holds for
    // windows, the driver) and returns to how it was before `start`. Called on the main thread with no
    // worker thread attached.
    virtual void stop() {}
    // The device's name as its driver gives it.
    virtual std::string name() const = 0;

    // The program, or the compiler's or linker's message.
    virtual std::variant<GpuProgramId, std::string> compileProgram(const GpuProgramSource& source) = 0;
    // A texture sampled linearly and repeating, from RGBA bytes (4 a pixel, rows from the first).
    virtual std::optional<GpuTextureId> makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) = 0;
    virtual std::optional<GpuSurface> makeRenderTarget(int width, int height) = 0;
    virtual void releaseRenderTarget(GpuTargetId target) = 0;

    // Submits a frame without waiting; `completed` runs on the submitting thread's run loop (the main one, or
    // the attached worker's) when the device has finished it (or failed), exactly once, unless `wait`
    // reported it first. None when the frame could not be made.
    virtual std::optional<GpuFrameId> submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) = 0;
    // Waits for a frame submitted on this thread, at most `timeout` (none: for ever). When it finishes in time its completion handler
    // runs here, before this returns the outcome; none when the wait ran out (the handler then runs later).
    virtual std::optional<GpuCompletion> wait(GpuFrameId frame, std::optional<Seconds> timeout) = 0;

    // The target's pixels as premultiplied ARGB, the first row on top; none when they cannot be read.
    virtual std::optional<Image> readBack(GpuTargetId target) = 0;

    // Draws the target stretched over the whole of our window `windowNumber` (premultiplied, the first row
    // on top) and shows it. Work submitted afterwards is ordered after this copy, so the target may be drawn
    // into again at once. False when the device cannot draw into that window: the caller reads back instead.
    virtual bool presentInWindow(GpuTargetId, std::uint32_t) { return false; }
    // The window is going away or done with: the device lets go of what it holds for it.
    virtual void forgetWindow(std::uint32_t) {}
    // Makes ready, ahead, what showing frames in our window `windowNumber` from a worker thread needs (the
    // window's surface, a context for the thread that will attach, warmed by drawing `warmUp` once in it
    // and copying that into the window unshown, so the driver has built its code for that context), so its
    // first frame pays for none of it. Shows nothing. Called on the main thread; `forgetWindow` lets go of
    // it.
    virtual void prepareWindow(std::uint32_t, const std::optional<GpuFrame>&) {}

    // Lets the calling worker thread use the device, with a context of its own sharing the programs,
    // textures and targets; completions of the frames it submits run on `thread`. False when it cannot: the
    // thread must then leave the device alone.
    virtual bool attachThread(WorkerThread&) { return false; }
    // The calling worker thread is done with the device: its frames still in flight are waited for, for a
    // bounded time (their completions run here, in order), then its context goes.
    virtual void detachThread() {}
};

// The answer where no GPU exists: it never starts.
class NoGpuDevice final : public GpuDevice {
public:
    std::optional<std::string> start() override { return std::string("no drawing device"); }
    std::string name() const override { return {}; }
    std::variant<GpuProgramId, std::string> compileProgram(const GpuProgramSource&) override {
        return std::string("no drawing device");
    }
    std::optional<GpuTextureId> makeTexture(int, int, const std::vector<std::uint8_t>&) override { return std::nullopt; }
    std::optional<GpuSurface> makeRenderTarget(int, int) override { return std::nullopt; }
    void releaseRenderTarget(GpuTargetId) override {}
    std::optional<GpuFrameId> submit(const GpuFrame&, std::function<void(GpuCompletion)>) override {
        return std::nullopt;
    }
    std::optional<GpuCompletion> wait(GpuFrameId, std::optional<Seconds>) override { return std::nullopt; }
    std::optional<Image> readBack(GpuTargetId) override { return std::nullopt; }
};

} // namespace nokto
