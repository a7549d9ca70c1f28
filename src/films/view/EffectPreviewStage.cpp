#include "films/view/EffectPreviewStage.h"

#include "common/Localization.h"
#include "effects/Canvas.h"
#include "films/PreviewPlayback.h"
#include "films/view/FilmDeskCache.h"
#include "films/view/FilmKit.h"
#include "ui/BlurCache.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QFontMetricsF>
#include <QPainter>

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

} // namespace

EffectPreviewStage::EffectPreviewStage(PreviewPlayback& playback, WakeEffect effect, double speed, QWidget* parent)
    : KitView(parent), m_playback(playback), m_effect(effect), m_key(rawValue(effect)), m_speed(speed),
      m_epoch(std::nullopt, playback.now()) {
    m_epoch = EffectPreviewEpoch(playDate(), m_playback.now());
    m_lastPlay = playDate();
    m_subscription = m_playback.onPlayingChange([this] { playsChanged(); });
    connect(&m_frames, &QTimer::timeout, this, [this] { update(); });
    refresh();
}

EffectPreviewStage::~EffectPreviewStage() { m_playback.unsubscribe(m_subscription); }

void EffectPreviewStage::setSpeed(double speed) {
    m_speed = speed;
    update();
}

void EffectPreviewStage::setActiveSlide(bool active) {
    if (active && !m_activeSlide)
        m_epoch.focused(m_playback.now());
    m_activeSlide = active;
    refresh();
}

void EffectPreviewStage::setChosen(bool chosen) {
    m_chosen = chosen;
    update();
}

void EffectPreviewStage::setCardOpacity(double opacity) {
    if (opacity == m_cardOpacity)
        return;
    m_cardOpacity = opacity;
    update();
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
    if (isRunning() && !m_frames.isActive())
        m_frames.start(int(std::round(1000.0 / showcaseFrameRate(environment().motionFPS))));
    else if (!isRunning())
        m_frames.stop();
    update();
}

void EffectPreviewStage::drawSample(QPainter& p, WakeEffect effect, double speed, const QRectF& rect, double t,
                                    EffectDraw::Scene* cells) {
    p.save();
    p.translate(rect.topLeft());
    FilmDeskCache::shared().draw(p, rect.width(), rect.height());
    const EffectShowcaseCycle cycle = EffectShowcaseCycle::of(effect, speed);
    const double darkness = cycle.darkness(effect, t);
    if (darkness > 0) {
        const double scale = FilmKit::pixelScale(p);
        const int pw = std::max(1, int(std::ceil(rect.width() * scale)));
        const int ph = std::max(1, int(std::ceil(rect.height() * scale)));
        EffectDraw::Scene local(pw, ph);
        EffectDraw::Scene& scene = cells && cells->W == pw && cells->H == ph ? *cells : local;
        Image image(pw, ph);
        {
            Canvas canvas(image);
            EffectDraw::draw(canvas, effect, EffectDraw::Phase::dark, pw, ph, scene, darkness,
                             Point{pw / 2.0, ph / 2.0}, t);
        }
        const QImage frame(reinterpret_cast<const uchar*>(image.pixels.data()), pw, ph, pw * 4,
                           QImage::Format_ARGB32_Premultiplied);
        p.drawImage(QRectF(0, 0, rect.width(), rect.height()), frame);
    }
    p.restore();
}

void EffectPreviewStage::paint(QPainter& p, const QSizeF& size) {
    const double scale = FilmKit::pixelScale(p);
    const int pw = std::max(1, int(std::ceil(size.width() * scale)));
    const int ph = std::max(1, int(std::ceil(size.height() * scale)));
    if (!m_cells || m_cells->W != pw || m_cells->H != ph)
        m_cells = std::make_unique<EffectDraw::Scene>(pw, ph);
    const WakeEffect effect = runOrigin() ? shownEffect() : m_effect;
    const QRectF card(QPointF(0, 0), size);
    p.save();
    p.setClipPath(FilmKit::roundedPath(card, cornerRadius), Qt::IntersectClip);
    drawSample(p, effect, m_speed, card, cycleTime(), m_cells.get());
    if (m_activeSlide)
        paintHud(p, size);
    p.restore();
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
