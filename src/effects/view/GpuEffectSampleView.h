#pragma once

#include "common/WakeEffect.h"
#include "effects/GpuSampleRenderer.h"
#include "platform/Clock.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace nokto {

class ProgramGpuEffects;

// The running effect sample drawn with the GPU renderer: the miniature desktop, the effect's GPU frame of
// the moment (black through the black phase) and the lit window with the pointer above, paced to the
// sample's frame rate. Each frame is rendered off the main thread and shown when it comes back; a frame due
// while one is still rendering is dropped. The settings window configures it on every update; removed from
// view it stops, and shown again it starts afresh.
class GpuEffectSampleView final : public QWidget {
public:
    explicit GpuEffectSampleView(ProgramGpuEffects& gpu, QWidget* parent = nullptr);
    ~GpuEffectSampleView() override;

    // Restarts with a fresh frame only when something changed: the effect, the speed (beyond 0.0001 s),
    // the start, the rate (beyond 0.1) or the screen's maximum (raised to at least 24).
    void configure(WakeEffect effect, Seconds speed, std::optional<WallTime> startedAt, double targetFPS,
                   int hostScreenMaxFPS);
    // Stops the frames and clears the effect and the foreground; the desktop stays.
    void tearDown();

    int framesRequested() const { return m_framesRequested; }
    // Frames asked for while another was still rendering.
    int framesDropped() const { return m_framesDropped; }
    // The surfaces the GPU frames go into in turn (empty before the first and once stopped).
    std::vector<GpuSurface> ringSurfaces() const { return m_renderer.ringSurfaces(); }
    int foregroundBitmapsMade() const { return m_renderer.foregroundBitmapsMade(); }
    int framesShown() const { return m_framesShown; }
    bool isStopped() const { return m_stopped; }
    // Asks for the frame of this moment (the timer does it while shown); it shows once rendered.
    void requestFrame(WallTime now);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void refreshDesktop();
    void updateTimer();
    GpuSampleRenderer::Job frameAt(WallTime now) const;
    void presentFrame(GpuSampleRenderer::Frame frame);
    static WallTime wallNow();

    ProgramGpuEffects& m_gpu;
    WakeEffect m_effect = WakeEffect::fade;
    Seconds m_speed = 0.4;
    std::optional<WallTime> m_startedAt;
    double m_targetFPS = 60;
    int m_hostScreenMaxFPS = 60;
    bool m_stopped = true;
    QTimer m_timer;
    GpuSampleRenderer m_renderer;

    QImage m_desktop;
    QImage m_effectFrame;
    QImage m_foreground;
    bool m_black = false;
    int m_framesRequested = 0;
    int m_framesDropped = 0;
    int m_framesShown = 0;
};

} // namespace nokto
