/*
 * Shows a running effect sample by stacking pictures: a desktop redrawn when its pixel size
 * changes, then black or a GPU effect frame, then the foreground. A timer asks for frames;
 * frameAt() describes the moment as a job, the renderer works on it, and presentFrame() stores the
 * result and asks for a repaint. Showing the view starts this cycle and hiding it tears it down.
 * `m_stopped` guards both ends: no request goes out and no late frame is taken in while it is set.
 */
#include "effects/view/GpuEffectSampleView.h"

#include "effects/Canvas.h"
#include "effects/EffectSample.h"
#include "effects/ProgramGpuEffects.h"
#include "effects/SampleDesktopDrawing.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// A canvas picture as a Qt image without copying its pixels: both are premultiplied ARGB words, and the
// image keeps the picture until it lets go of it.
QImage adopt(Image image) {
    // The picture moves to the heap because the QImage merely points at its pixels; Qt calls the
    // cleanup function when the last QImage sharing them goes.
    auto* owned = new Image(std::move(image));
    return QImage(reinterpret_cast<uchar*>(owned->pixels.data()), owned->width, owned->height,
                  qsizetype(owned->width) * 4, QImage::Format_ARGB32_Premultiplied,
                  [](void* picture) { delete static_cast<Image*>(picture); }, owned);
}

} // namespace

GpuEffectSampleView::GpuEffectSampleView(ProgramGpuEffects& gpu, QWidget* parent)
    : QWidget(parent), m_gpu(gpu),
      m_renderer(gpu.runLoop(), [this](GpuSampleRenderer::Frame frame) { presentFrame(std::move(frame)); }) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { requestFrame(wallNow()); });
}

// A frame still rendering is not waited for: it finds the view gone and shows nothing.
GpuEffectSampleView::~GpuEffectSampleView() { m_renderer.stop(); }

WallTime GpuEffectSampleView::wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void GpuEffectSampleView::configure(WakeEffect effect, Seconds speed, std::optional<WallTime> startedAt,
                                    double targetFPS, int hostScreenMaxFPS) {
    // Two missing start times count as equal; one missing, or two that differ, is a change.
    const bool startChanged = startedAt.has_value() != m_startedAt.has_value() ||
                              (startedAt && m_startedAt && *startedAt != *m_startedAt);
    // Compared before the new values are stored. The screen's rate is raised to 24 here as it is
    // below, so passing 0 twice is no change.
    const bool changed = effect != m_effect || std::fabs(speed - m_speed) > 0.0001 || startChanged ||
                         std::fabs(targetFPS - m_targetFPS) > 0.1 || std::max(hostScreenMaxFPS, 24) != m_hostScreenMaxFPS;
    m_effect = effect;
    m_speed = speed;
    m_startedAt = startedAt;
    m_targetFPS = std::max(targetFPS, 1.0);
    m_hostScreenMaxFPS = std::max(hostScreenMaxFPS, 24);
    // While hidden the values are just kept; showEvent starts with them.
    if (!isVisible())
        return;
    start();
    updateTimer();
    if (changed)
        requestFrame(wallNow());
}

void GpuEffectSampleView::start() {
    m_stopped = false;
    m_renderer.start();
}

void GpuEffectSampleView::updateTimer() {
    // Frames at the sample's rate, never faster than the screen.
    const double rate = std::min(std::max(std::round(m_targetFPS), 24.0), double(m_hostScreenMaxFPS));
    // A target of 120 on a 60 Hz screen gives 60 and a 17 ms interval; a target of 10 is raised to
    // 24, or 42 ms.
    m_timer.start(std::max(1, int(std::lround(1000.0 / rate))));
}

// Ends the requests and drops the shown frames. The desktop is kept, so showing the view again at
// the same size need not redraw it.
void GpuEffectSampleView::tearDown() {
    m_timer.stop();
    m_stopped = true;
    m_renderer.stop();
    m_effectFrame = QImage();
    m_foreground = QImage();
    m_black = false;
    update();
}

void GpuEffectSampleView::requestFrame(WallTime now) {
    if (m_stopped || width() <= 1 || height() <= 1)
        return;
    ++m_framesRequested;
    // A refused request is counted and not repeated; the next timeout asks for a newer moment
    // instead.
    if (!m_renderer.request(frameAt(now)))
        ++m_framesDropped;
}

GpuSampleRenderer::Job GpuEffectSampleView::frameAt(WallTime now) const {
    const double W = width(), H = height();
    const double u = std::max(devicePixelRatioF(), 1.0);
    GpuSampleRenderer::Job job;
    job.runningTime = EffectSample::frameTime(m_startedAt, now, m_targetFPS);
    job.darkLength = EffectSample::scaledLength(m_effect, m_speed);
    // One loop is the dark length plus 2.3 seconds: with a dark length of 1.2, a running time of 8
    // falls at 1.0 in the third loop.
    job.loopTime = std::fmod(job.runningTime, job.darkLength + 2.3);
    job.width = W;
    job.height = H;
    job.scale = u;
    job.foregroundWidth = std::max(int(std::ceil(W * u)), 1);
    job.foregroundHeight = std::max(int(std::ceil(H * u)), 1);
    const EffectSample::Phase phase = EffectSample::phaseAt(job.loopTime, job.darkLength);
    job.black = phase == EffectSample::Phase::black;
    // The renderer is asked for just while going dark with a GPU effect. The job holds a shared
    // reference, so the quiet timer does not let the renderer go while the job lives. Without a
    // renderer the effect's fields stay as they were and no effect is drawn.
    if (phase == EffectSample::Phase::goingDark && gpuKind(m_effect))
        if ((job.gpu = m_gpu.sharedRef())) {
            // Pixels per point for the effect: the longer side is held to maxGpuSide, and the
            // scale never exceeds the screen's own.
            const double k = std::min(EffectSample::maxGpuSide / std::max(W, H), u);
            job.effectWidth = std::max(int(std::lround(W * k)), 1);
            job.effectHeight = std::max(int(std::lround(H * k)), 1);
            job.effect = EffectSample::gpuFrame(m_effect, W, H, k, job.loopTime, job.runningTime, job.darkLength);
        }
    return job;
}

// The black phase shows black, a GPU frame shows over the desktop, else the desktop shows; the foreground is
// above either.
void GpuEffectSampleView::presentFrame(GpuSampleRenderer::Frame frame) {
    if (m_stopped)
        return;
    m_black = frame.black;
    // A frame without an effect clears the previous one, so the desktop shows again.
    m_effectFrame = frame.effect ? adopt(std::move(*frame.effect)) : QImage();
    m_foreground = adopt(std::move(frame.foreground));
    ++m_framesShown;
    update();
}

void GpuEffectSampleView::refreshDesktop() {
    const double u = std::max(devicePixelRatioF(), 1.0);
    const int w = std::max(int(std::ceil(width() * u)), 1), h = std::max(int(std::ceil(height() * u)), 1);
    // Compared in device pixels, so a move to a screen with another pixel ratio also counts as a
    // new size.
    if (width() <= 1 || height() <= 1 || (m_desktop.width() == w && m_desktop.height() == h))
        return;
    Image image(w, h, 0);
    {
        Canvas canvas(image);
        canvas.scaleBy(u);
        drawSampleDesktop(canvas, width(), height());
    }
    m_desktop = adopt(std::move(image));
}

void GpuEffectSampleView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 7, 7);
    p.setClipPath(clip);
    const QRectF bounds = rect();
    if (!m_desktop.isNull())
        p.drawImage(bounds, m_desktop);
    // Black is tested first and so wins over an effect frame.
    if (m_black)
        p.fillRect(bounds, Qt::black);
    else if (!m_effectFrame.isNull())
        p.drawImage(bounds, m_effectFrame);
    if (!m_foreground.isNull())
        p.drawImage(bounds, m_foreground);
}

// Until the new frame arrives, the old effect and foreground are stretched to the new bounds.
void GpuEffectSampleView::resizeEvent(QResizeEvent*) {
    refreshDesktop();
    requestFrame(wallNow());
}

void GpuEffectSampleView::showEvent(QShowEvent*) {
    // Must come before the request, which is ignored while the view is stopped.
    start();
    refreshDesktop();
    updateTimer();
    requestFrame(wallNow());
}

void GpuEffectSampleView::hideEvent(QHideEvent*) { tearDown(); }

} // namespace nokto
