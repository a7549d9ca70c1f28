#pragma once

#include "effects/FXGPUFrameParams.h"
#include "platform/Drawing.h"
#include "platform/GpuDevice.h"
#include "platform/RunLoop.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nokto {

class FXGPU;

// Renders the frames of the running effect sample on a thread of its own ("umbrafold.sample.fx"), so that
// the settings window never waits for the GPU: the effect's GPU frame is submitted into the sample's own
// ring, the foreground (the lit window and the pointer) is drawn into a bitmap kept while its size stays,
// then the GPU frame is waited for and read back there, and the finished frame is handed to the main thread.
// One frame is in flight at a time; a frame asked for meanwhile is dropped, never queued.
//
// Stopping refuses new frames and presents none still under way; the thread then lets go of its ring, its
// bitmap and its drawing context and ends on its own. A device that never answers keeps that thread, not
// the one that stops it: the thread's handle is released on the main thread once the thread has ended.
// Made, driven and destroyed on the main thread.
class GpuSampleRenderer {
public:
    // One frame of the sample, worked out on the main thread.
    struct Job {
        // The going-dark frame for the GPU, when there is one to draw, and the renderer to draw it with.
        std::optional<FXGPUFrameParams> effect;
        std::shared_ptr<FXGPU> gpu;
        int effectWidth = 1;
        int effectHeight = 1;
        // The foreground: its bitmap's pixel size, the sample's size in points, the backing scale, and the
        // loop time, the running time and the going-dark length it is drawn for.
        int foregroundWidth = 1;
        int foregroundHeight = 1;
        double width = 0;
        double height = 0;
        double scale = 1;
        double loopTime = 0;
        double runningTime = 0;
        double darkLength = 0;
        bool black = false;
    };
    // A finished frame, handed to the main thread.
    struct Frame {
        // None when no GPU frame was asked for or it could not be had.
        std::optional<Image> effect;
        Image foreground;
        bool black = false;
    };

    GpuSampleRenderer(RunLoop& mainLoop, std::function<void(Frame)> present);
    ~GpuSampleRenderer();
    GpuSampleRenderer(const GpuSampleRenderer&) = delete;
    GpuSampleRenderer& operator=(const GpuSampleRenderer&) = delete;

    // Starts the render thread unless it runs.
    void start();
    // Hands the frame to the render thread; false when stopped or while a frame is in flight (it is dropped).
    bool request(Job job);
    // No new frames and no presentation of one under way; idempotent.
    void stop();

    bool isRunning() const { return m_run != nullptr; }
    bool inFlight() const;
    // The ring's surfaces as the render thread last left them (empty before the first GPU frame and once
    // stopped).
    std::vector<GpuSurface> ringSurfaces() const;
    // Foreground bitmaps made so far: one per size, reused while the size stays.
    int foregroundBitmapsMade() const { return m_stats->foregroundBitmapsMade.load(); }

private:
    struct Run;
    struct Stats {
        std::atomic<int> foregroundBitmapsMade{0};
    };

    void deliver(const std::shared_ptr<Run>& run, Frame frame);

    RunLoop& m_loop;
    std::function<void(Frame)> m_present;
    std::shared_ptr<Run> m_run;
    std::shared_ptr<Stats> m_stats = std::make_shared<Stats>();
    // Frames handed back reach this object only while it lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
