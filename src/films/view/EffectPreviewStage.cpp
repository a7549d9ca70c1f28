#include "films/view/EffectPreviewStage.h"

#include "common/Localization.h"
#include "effects/view/EffectSampleView.h"
#include "films/PreviewPlayback.h"
#include "films/view/FilmKit.h"
#include "ui/BlurCache.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace nokto {

namespace {

// The overlay's pill: text on a dark capsule, 20 high, padded 8.
double drawPill(QPainter& p, const QString& text, const QFont& font, const QColor& colour, QPointF topLeft,
                bool plain, bool alignRight) {
    const double width = QFontMetricsF(font).horizontalAdvance(text) + 16;
    const QRectF pill(alignRight ? topLeft.x() - width : topLeft.x(), topLeft.y(), width, 20);
    const QPainterPath shape = FilmKit::roundedPath(pill, 10);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.68f));
    p.strokePath(FilmKit::roundedPath(pill.adjusted(0.375, 0.375, -0.375, -0.375), 9.6),
                 QPen(plain ? NightPalette::white(0.75) : NightPalette::stroke(), 0.75));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(pill, Qt::AlignCenter, text);
    return width;
}

// The layer above the sample, taking no clicks: a click on the card reaches the card's button.
class StageOverlay final : public KitView {
public:
    explicit StageOverlay(EffectPreviewStage& stage) : KitView(&stage), m_stage(stage) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paint(QPainter& p, const QSizeF& size) override { m_stage.paintOverlay(p, size); }

private:
    EffectPreviewStage& m_stage;
};

WallTime wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

} // namespace

EffectPreviewStage::EffectPreviewStage(PreviewPlayback& playback, WakeEffect effect, double speed,
                                       ProgramGpuEffects* gpu, QWidget* parent)
    : KitView(parent), m_playback(playback), m_effect(effect), m_key(rawValue(effect)), m_speed(speed),
      m_epoch(std::nullopt, playback.now()) {
    m_epoch = EffectPreviewEpoch(playDate(), m_playback.now());
    m_lastPlay = playDate();
    m_sample = new EffectSampleView(gpu, this);
    m_sample->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay = new StageOverlay(*this);
    m_subscription = m_playback.onPlayingChange([this] { playsChanged(); });
    connect(&m_frames, &QTimer::timeout, m_overlay, qOverload<>(&QWidget::update));
    refresh();
}

EffectPreviewStage::~EffectPreviewStage() { m_playback.unsubscribe(m_subscription); }

void EffectPreviewStage::setSpeed(double speed) {
    m_speed = speed;
    refresh();
}

void EffectPreviewStage::setActiveSlide(bool active) {
    if (active && !m_activeSlide)
        m_epoch.focused(m_playback.now());
    m_activeSlide = active;
    refresh();
}

void EffectPreviewStage::setChosen(bool chosen) {
    m_chosen = chosen;
    m_overlay->update();
}

void EffectPreviewStage::setCardOpacity(double opacity) {
    if (opacity == m_cardOpacity)
        return;
    m_cardOpacity = opacity;
    applyCardOpacity();
}

void EffectPreviewStage::applyCardOpacity() {
    for (QWidget* layer : {static_cast<QWidget*>(m_sample), static_cast<QWidget*>(m_overlay)}) {
        if (m_cardOpacity >= 1) {
            layer->setGraphicsEffect(nullptr);
            continue;
        }
        auto* faded = dynamic_cast<QGraphicsOpacityEffect*>(layer->graphicsEffect());
        if (!faded) {
            faded = new QGraphicsOpacityEffect(layer);
            layer->setGraphicsEffect(faded);
        }
        faded->setOpacity(m_cardOpacity);
    }
}

void EffectPreviewStage::setWindowShown(bool shown) {
    m_windowShown = shown;
    refresh();
}

std::optional<Seconds> EffectPreviewStage::playDate() const {
    const auto it = m_playback.playing().find(m_key);
    if (it == m_playback.playing().end())
        return std::nullopt;
    return it->second;
}

bool EffectPreviewStage::playIsManual() const {
    return playDate() && m_playback.automaticPreviews().count(m_key) == 0;
}

void EffectPreviewStage::playsChanged() {
    const std::optional<Seconds> date = playDate();
    if (date && date != m_lastPlay)
        m_epoch.playRecorded(*date, playIsManual(), m_activeSlide);
    m_lastPlay = date;
    refresh();
}

std::optional<Seconds> EffectPreviewStage::runOrigin() const {
    const PreviewMotion motion = m_playback.readPreviewMotion();
    const EnvironmentValues env = environment();
    const bool autoRun = motion.films && m_activeSlide && !motion.calm && !env.reduceMotion && m_windowShown;
    if (m_activeSlide && motion.films && (playDate() || autoRun))
        return m_epoch.origin();
    return std::nullopt;
}

bool EffectPreviewStage::isRunning() const { return runOrigin() && m_windowShown; }

WakeEffect EffectPreviewStage::shownEffect() const {
    if (environment().reduceMotion && m_effect != WakeEffect::instant)
        return WakeEffect::fade;
    return m_effect;
}

double EffectPreviewStage::cycleTime() const {
    if (!isRunning()) {
        const WakeEffect effect = runOrigin() ? shownEffect() : m_effect;
        const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(effect, m_speed);
        return std::fmod(cycle.still, cycle.c);
    }
    const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(shownEffect(), m_speed);
    return cycle.runningTime(m_playback.now(), *runOrigin(), environment().motionFPS);
}

std::string EffectPreviewStage::hudCaption() const {
    const WakeEffect effect = runOrigin() ? shownEffect() : m_effect;
    return std::string(EffectShowcaseCycle::of(effect, m_speed).caption(effect, cycleTime()));
}

void EffectPreviewStage::refresh() {
    const std::optional<Seconds> origin = runOrigin();
    if (origin != m_sampleOrigin) {
        m_sampleOrigin = origin;
        if (origin)
            m_sampleStart = wallNow() - (m_playback.now() - *origin);
    }
    if (isRunning() && !m_frames.isActive())
        m_frames.start(int(std::round(1000.0 / showcaseFrameRate(environment().motionFPS))));
    else if (!isRunning())
        m_frames.stop();
    m_sample->setSample(sampleNow());
    m_overlay->update();
}

// With a run origin the sample plays from it and rests at its still frame while the window is hidden;
// without one it stands on the card's own effect at its still time.
EffectSample EffectPreviewStage::sampleNow() const {
    const EnvironmentValues env = environment();
    EffectSample sample;
    sample.speed = m_speed;
    // The window's motion rate is the frame-rate setting already resolved for the window's screen.
    sample.frameRate = env.motionFPS;
    sample.hostScreenMaxFPS = env.hostScreenMaxFPS;
    const std::optional<Seconds> origin = runOrigin();
    if (!origin) {
        sample.effect = m_effect;
        sample.frozenAt = EffectSample::timings(m_effect, m_speed);
        return sample;
    }
    sample.effect = shownEffect();
    sample.startedAt = m_sampleStart;
    sample.paused = !m_windowShown;
    return sample;
}

void EffectPreviewStage::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    m_sample->setGeometry(rect());
    m_overlay->setGeometry(rect());
    const double radius = cornerRadius * environment().scale;
    m_sample->setMask(QRegion(FilmKit::roundedPath(QRectF(rect()), radius).toFillPolygon().toPolygon()));
}

void EffectPreviewStage::paint(QPainter&, const QSizeF&) {}

void EffectPreviewStage::paintOverlay(QPainter& p, const QSizeF& size) {
    const QRectF card(QPointF(0, 0), size);
    if (m_activeSlide) {
        p.save();
        p.setClipPath(FilmKit::roundedPath(card, cornerRadius), Qt::IntersectClip);
        paintHud(p, size);
        p.restore();
    }
    const double edge = m_chosen ? 1.5 : 1;
    p.strokePath(FilmKit::roundedPath(card.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), cornerRadius - edge / 2),
                 QPen(m_chosen ? NightPalette::accent() : NightPalette::fill(), edge));
}

void EffectPreviewStage::paintHud(QPainter& p, const QSizeF& size) {
    const EnvironmentValues env = environment();
    const WakeEffect effect = runOrigin() ? shownEffect() : m_effect;
    const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(effect, m_speed);
    const double t = cycleTime();
    const std::string caption(cycle.caption(effect, t));
    QFont captionFont = nightFont(9.5, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    drawPill(p, localizable(QString::fromStdString(caption)), captionFont,
             caption == "GOING DARK" ? NightPalette::accentPale() : NightPalette::withOpacity(NightPalette::paper(), 0.88),
             QPointF(10, 9), env.plain, false);
    drawPill(p, QString::fromStdString(showcaseTimePill(effect, m_speed, env.motionFPS)), nightFont(10, QFont::DemiBold),
             NightPalette::paper(), QPointF(size.width() - 10, 9), env.plain, true);

    const QRectF track(10, size.height() - 7 - 2.5, std::max(size.width() - 20, 1.0), 2.5);
    FilmKit::capsule(p, NightPalette::white(env.plain ? 0.25 : 0.14), track);
    const QRectF fill(track.x(), track.y(), std::max(track.width() * cycle.progress(t), 2.5), track.height());
    const QPainterPath fillShape = FilmKit::roundedPath(fill, 1.25);
    if (!env.plain)
        BlurCache::shared().drawShadow(p, fillShape, NightPalette::withOpacity(NightPalette::accent(), 0.65), 3, {},
                                       FilmKit::pixelScale(p));
    p.fillPath(fillShape, env.plain ? QColor(Qt::white) : NightPalette::accentPale());
}

} // namespace nokto
