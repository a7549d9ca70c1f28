#include "effects/view/GpuEffectSampleView.h"

#include "effects/Canvas.h"
#include "effects/EffectSample.h"
#include "effects/FXGPU.h"
#include "effects/ProgramGpuEffects.h"
#include "effects/SampleDesktopDrawing.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// A canvas picture as a Qt image; both are premultiplied ARGB words.
QImage toQImage(const Image& image) {
    QImage out(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + std::size_t(y) * std::size_t(image.width), image.width,
                    reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    return out;
}

} // namespace

GpuEffectSampleView::GpuEffectSampleView(ProgramGpuEffects& gpu, QWidget* parent) : QWidget(parent), m_gpu(gpu) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { requestFrame(wallNow()); });
}

WallTime GpuEffectSampleView::wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

void GpuEffectSampleView::configure(WakeEffect effect, Seconds speed, std::optional<WallTime> startedAt,
                                    double targetFPS, int hostScreenMaxFPS) {
    const bool startChanged = startedAt.has_value() != m_startedAt.has_value() ||
                              (startedAt && m_startedAt && *startedAt != *m_startedAt);
    const bool changed = effect != m_effect || std::fabs(speed - m_speed) > 0.0001 || startChanged ||
                         std::fabs(targetFPS - m_targetFPS) > 0.1 || std::max(hostScreenMaxFPS, 24) != m_hostScreenMaxFPS;
    m_effect = effect;
    m_speed = speed;
    m_startedAt = startedAt;
    m_targetFPS = std::max(targetFPS, 1.0);
    m_hostScreenMaxFPS = std::max(hostScreenMaxFPS, 24);
    if (!isVisible())
        return;
    m_stopped = false;
    updateTimer();
    if (changed)
        requestFrame(wallNow());
}

void GpuEffectSampleView::updateTimer() {
    // Frames at the sample's rate, never faster than the screen.
    const double rate = std::min(std::max(std::round(m_targetFPS), 24.0), double(m_hostScreenMaxFPS));
    m_timer.start(std::max(1, int(std::lround(1000.0 / rate))));
}

void GpuEffectSampleView::tearDown() {
    m_timer.stop();
    m_stopped = true;
    m_ring.stop();
    m_effectFrame = QImage();
    m_foreground = QImage();
    m_black = false;
    update();
}

QImage GpuEffectSampleView::foreground(double t, double m, double g) const {
    const double u = std::max(devicePixelRatioF(), 1.0);
    Image image(std::max(int(std::ceil(width() * u)), 1), std::max(int(std::ceil(height() * u)), 1), 0);
    Canvas canvas(image);
    canvas.scaleBy(u);
    drawSampleForeground(canvas, width(), height(), t, m, EffectSample::leadIn, EffectSample::hold, g);
    return toQImage(image);
}

void GpuEffectSampleView::requestFrame(WallTime now) {
    const double W = width(), H = height();
    if (m_stopped || W <= 1 || H <= 1)
        return;
    ++m_framesRequested;
    const double m = EffectSample::frameTime(m_startedAt, now, m_targetFPS);
    const double g = EffectSample::scaledLength(m_effect, m_speed);
    const double t = std::fmod(m, g + 2.3);
    const EffectSample::Phase phase = EffectSample::phaseAt(t, g);

    m_effectFrame = QImage();
    const std::shared_ptr<FXGPU> gpu = m_gpu.sharedRef();
    if (phase == EffectSample::Phase::goingDark && gpu && gpuKind(m_effect)) {
        const double k = std::min(EffectSample::maxGpuSide / std::max(W, H), std::max(devicePixelRatioF(), 1.0));
        const int w = std::max(int(std::lround(W * k)), 1), h = std::max(int(std::lround(H * k)), 1);
        if (std::optional<Image> frame = m_ring.render(gpu, EffectSample::gpuFrame(m_effect, W, H, k, t, m, g), w, h))
            m_effectFrame = toQImage(*frame);
    }
    m_black = phase == EffectSample::Phase::black;
    m_foreground = foreground(t, m, g);
    ++m_framesShown;
    update();
}

void GpuEffectSampleView::refreshDesktop() {
    const double u = std::max(devicePixelRatioF(), 1.0);
    const int w = std::max(int(std::ceil(width() * u)), 1), h = std::max(int(std::ceil(height() * u)), 1);
    if (width() <= 1 || height() <= 1 || (m_desktop.width() == w && m_desktop.height() == h))
        return;
    Image image(w, h, 0);
    Canvas canvas(image);
    canvas.scaleBy(u);
    drawSampleDesktop(canvas, width(), height());
    m_desktop = toQImage(image);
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
    if (m_black)
        p.fillRect(bounds, Qt::black);
    else if (!m_effectFrame.isNull())
        p.drawImage(bounds, m_effectFrame);
    if (!m_foreground.isNull())
        p.drawImage(bounds, m_foreground);
}

void GpuEffectSampleView::resizeEvent(QResizeEvent*) {
    refreshDesktop();
    requestFrame(wallNow());
}

void GpuEffectSampleView::showEvent(QShowEvent*) {
    m_stopped = false;
    refreshDesktop();
    updateTimer();
    requestFrame(wallNow());
}

void GpuEffectSampleView::hideEvent(QHideEvent*) { tearDown(); }

} // namespace nokto
