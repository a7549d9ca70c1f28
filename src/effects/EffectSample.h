#pragma once

#include "common/WakeEffect.h"
#include "effects/FXGPUFrameParams.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <optional>
#include <vector>

namespace nokto {

class Canvas;
class FXGPU;

// The small moving picture of a going-dark effect that the settings window shows: a miniature desktop with
// one lit window goes dark with the chosen effect at the chosen speed, holds the black for a moment while
// the lit window stays visible, and comes back, in a loop. This is its logic, free of any toolkit: the loop
// timeline, the still times, the frame rate, the choice of how to draw and the GPU frame of a moment.
struct EffectSample {
    // Where the sample is in its loop.
    enum class Phase { leadIn, goingDark, black, tail };
    // How the sample is drawn.
    enum class Content {
        frozenStill, // a still at `frozenAt`
        pausedStill, // a still at the effect's own still time
        gpuView,     // the GPU sample view, running
        canvas,      // a canvas redrawn on a timeline, running
    };

    static constexpr double leadIn = 0.7;
    static constexpr double hold = 1.1;
    // GPU frames of the sample are at most this many pixels on the longer side.
    static constexpr double maxGpuSide = 480;

    WakeEffect effect = WakeEffect::fade;
    Seconds speed = 0.4;
    std::optional<Seconds> frozenAt;
    std::optional<WallTime> startedAt;
    bool paused = false;
    int frameRate = 0;        // the "frameRate" setting
    int hostScreenMaxFPS = 0; // handed down by the settings window; 0 when unset

    // The effect's length at this speed: stretched by its first duration factor when it has one.
    static Seconds scaledLength(WakeEffect effect, Seconds speed);
    // The loop time at which a paused sample is drawn.
    static Seconds timings(WakeEffect effect, Seconds seconds);
    static Phase phaseAt(Seconds loopTime, Seconds scaledLength);
    // The hosting screen's maximum: the handed-down value, else the fastest screen, else 60.
    static int hostMaxFPS(int hostScreenMaxFPS, const std::vector<ScreenInfo>& screens);
    // 0 caps at 30, a negative setting asks for the screen's rate, a positive one is its own (never above
    // the screen's); never below 24.
    static double targetFPS(int frameRate, int hostMax);
    // A moment of a running sample, in whole frames of the rate: since `startedAt`, else on the absolute
    // clock (seconds since 1 January 2001), so two samples without a start run in step.
    static Seconds frameTime(std::optional<WallTime> startedAt, WallTime now, double fps);
    // The GPU frame of the going-dark phase for a sample of W x H points drawn at `pixelScale`.
    static FXGPUFrameParams gpuFrame(WakeEffect effect, double W, double H, double pixelScale, Seconds loopTime,
                                     Seconds time, Seconds scaledLength);
    // The lit window and the wake point, in points.
    static Rect litWindow(double W, double H) { return {0.615 * W, 0.135 * H, 0.345 * W, 0.73 * H}; }
    static Point wakePoint(double W, double H) { return {0.36 * W, 0.6 * H}; }

    // One whole frame for the running time `time` (before the loop's modulo) on a canvas of W x H points:
    // the desktop, the effect (a GPU picture when `gpu` is given and the effect has a kind, else the plain
    // drawing), then the lit window and the pointer.
    static void drawFrame(Canvas& canvas, WakeEffect effect, double W, double H, Seconds time, Seconds speed,
                          FXGPU* gpu);

    Seconds scaledLength() const { return scaledLength(effect, speed); }
    Seconds loopLength() const { return scaledLength() + 2.3; }
    Content content(bool gpuRendererExists) const;
};

} // namespace nokto
