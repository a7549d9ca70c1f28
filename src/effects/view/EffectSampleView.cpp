/*
 * Shows the effect sample either through a child GPU view or by painting it on a canvas itself.
 * Every new sample goes through apply(), which settles the content, the child view and the timer
 * together; paintEvent then acts on that choice. The timer here runs for the moving canvas alone:
 * the GPU view keeps its own, and a still is painted when Qt asks for it.
 */
#include "effects/view/EffectSampleView.h"

#include "effects/Canvas.h"
#include "effects/ProgramGpuEffects.h"
#include "effects/view/GpuEffectSampleView.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Fills in the refresh rate alone; the other fields keep their defaults.
std::vector<ScreenInfo> screensOfTheSystem() {
    std::vector<ScreenInfo> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        ScreenInfo info;
        info.refreshRate = screen->refreshRate();
        screens.push_back(info);
    }
    return screens;
}

WallTime wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

} // namespace

EffectSampleView::EffectSampleView(ProgramGpuEffects* gpu, QWidget* parent) : QWidget(parent), m_gpu(gpu) {
    m_timeline.setTimerType(Qt::PreciseTimer);
    // update() just marks the widget, so timeouts that come before the next paint merge into one.
    connect(&m_timeline, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    apply();
}

// The screens are read anew at each call, so a changed refresh rate counts from the next paint,
// while the timer keeps its interval until apply() runs.
double EffectSampleView::targetFPS() const {
    return EffectSample::targetFPS(m_sample.frameRate,
                                   EffectSample::hostMaxFPS(m_sample.hostScreenMaxFPS, screensOfTheSystem()));
}

void EffectSampleView::setSample(const EffectSample& sample) {
    m_sample = sample;
    apply();
}

void EffectSampleView::dropGpuView() {
    if (!m_gpuView)
        return;
    // Stopped before it is deleted; the pointer is then cleared because apply() reads null as "no
    // view yet".
    m_gpuView->tearDown();
    delete m_gpuView;
    m_gpuView = nullptr;
}

void EffectSampleView::apply() {
    // Fade is drawn on the canvas, but the renderer is made on this path too, ready for the next effect.
    m_content = m_sample.content(rendererRuns());
    const double rate = targetFPS();
    if (m_content == EffectSample::Content::gpuView) {
        m_timeline.stop();
        // A change of the rate replaces the running view instead of retuning it.
        if (m_gpuView && std::fabs(m_gpuViewRate - rate) > 0.0001)
            dropGpuView();
        const bool made = !m_gpuView;
        if (made) {
            m_gpuView = new GpuEffectSampleView(*m_gpu, this);
            m_gpuView->setGeometry(rect());
            m_gpuViewRate = rate;
        }
        // Configured before it shows: the frame it asks for then is the sample's, and one asked for while
        // that renders would be dropped.
        m_gpuView->configure(m_sample.effect, m_sample.speed, m_sample.startedAt, rate, m_sample.hostScreenMaxFPS);
        // A child added to a parent already on screen stays hidden until it is shown.
        if (made)
            m_gpuView->show();
        return;
    }
    dropGpuView();
    // Whole milliseconds: 60 frames a second give 17, 24 give 42. A rate below 1 counts as 1.
    if (m_content == EffectSample::Content::canvas)
        m_timeline.start(std::max(1, int(std::lround(1000.0 / std::max(rate, 1.0)))));
    else
        m_timeline.stop();
    // A still has no timer, so this is what brings a changed one to the screen.
    update();
}

void EffectSampleView::paintEvent(QPaintEvent*) {
    if (m_content == EffectSample::Content::gpuView || width() < 1 || height() < 1)
        return;
    Seconds time = 0;
    switch (m_content) {
    case EffectSample::Content::frozenStill:
        // This content requires `frozenAt` to be set.
        time = *m_sample.frozenAt;
        break;
    case EffectSample::Content::pausedStill:
        time = EffectSample::timings(m_sample.effect, m_sample.speed);
        break;
    default:
        time = EffectSample::frameTime(m_sample.startedAt, wallNow(), targetFPS());
        break;
    }
    const double u = std::max(devicePixelRatioF(), 1.0);
    // Sized in device pixels, rounded up: 200 by 125 points at a ratio of 1.5 make 300 by 188. The
    // scaled canvas still takes points.
    Image image(int(std::ceil(width() * u)), int(std::ceil(height() * u)), 0);
    {
        Canvas canvas(image);
        canvas.scaleBy(u);
        // Asking for the renderer also counts as a use, so a canvas that keeps repainting puts off
        // its release.
        EffectSample::drawFrame(canvas, m_sample.effect, width(), height(), time, m_sample.speed,
                                rendererRuns() ? m_gpu->shared() : nullptr);
    }
    QImage picture(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    // Copied row by row, so that the QImage's own line length holds.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + std::size_t(y) * std::size_t(image.width), image.width,
                    reinterpret_cast<std::uint32_t*>(picture.scanLine(y)));
    QPainter p(this);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 7, 7);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), picture);
}

void EffectSampleView::resizeEvent(QResizeEvent*) {
    // No layout manages the child, so it follows the size by hand.
    if (m_gpuView)
        m_gpuView->setGeometry(rect());
}

} // namespace nokto
