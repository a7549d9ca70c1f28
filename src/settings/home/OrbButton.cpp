#include "settings/home/OrbButton.h"

#include "common/Localization.h"
#include "ui/BlurCache.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/OrbPainter.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr int tickCount = 48;
// How far the view reaches beyond the button, as a share of the size: room for the blurred glow.
constexpr double bleed = 0.25;

QString qt(const std::string& text) { return QString::fromStdString(text); }

const TimingCurve& flashFade() {
    static const TimingCurve curve{QEasingCurve(QEasingCurve::OutQuad), 0.09};
    return curve;
}

const TimingCurve& ringMove() {
    static const TimingCurve curve{QEasingCurve(QEasingCurve::Linear), 1};
    return curve;
}

// The pressed detent of the label: a quick, nearly critically damped spring.
constexpr Spring detentSpring{0.14, 0.82};

} // namespace

OrbButton::OrbButton(StatsModel& stats, HeroState state, double size, std::optional<QString> actionTitle,
                     std::function<void()> action, QWidget* parent)
    : SettingsButton({}, parent), m_stats(stats), m_state(state), m_size(size), m_action(std::move(action)),
      m_progress(stats.progress()) {
    if (actionTitle)
        m_actionTitle = actionTitle->toStdString();
    setAction([this] { clicked(); });
    m_statsSubscription = m_stats.observe([this] { statsChanged(); });
    m_shown = m_previous = texts();
    refreshTexts();
}

OrbButton::~OrbButton() { m_stats.unobserve(m_statsSubscription); }

void OrbButton::setState(HeroState state) {
    m_state = state;
    m_progress.jump(m_stats.progress());
    refreshTexts();
    update();
}

OrbTexts OrbButton::texts() const { return orbTexts(m_state, m_stats.left(), m_motion.hovered, m_actionTitle); }

bool OrbButton::isLive() const {
    const EnvironmentValues env = environment();
    return !env.plain && !env.calm && !env.reduceMotion;
}

QSizeF OrbButton::idealSize() const {
    const double side = orbMetrics(m_size, false).side + 2 * bleed * m_size;
    return {side, side};
}

double OrbButton::largestFitting(double width) { return width / (orbMetrics(1, false).side + 2 * bleed); }

QRectF OrbButton::buttonRect() const {
    const QSizeF s = logicalSize();
    const double side = orbMetrics(m_size, false).side;
    return {(s.width() - side) / 2, (s.height() - side) / 2, side, side};
}

bool OrbButton::hits(QPointF at) const {
    const QRectF button = buttonRect();
    const double radius = button.width() / 2;
    const QPointF d = at - button.center();
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void OrbButton::clicked() {
    if (m_state == HeroState::ready && isLive()) {
        m_flash.jump(1);
        update();
        // The flash fades only after the action ran, on the next turn of the event queue.
        QTimer::singleShot(0, this, [this] {
            m_flash.set(0, flashFade(), now(), environment().reduceMotion);
            update();
        });
    }
    if (m_action)
        m_action();
}

// The statistics change every second; only the countdown and, while ready, the ring and the lit ticks show
// them, so anything else leaves the orb as drawn.
void OrbButton::statsChanged() {
    const double target = m_stats.progress();
    if (!showsProgress()) {
        m_progress.jump(target);
        refreshTexts();
        return;
    }
    const bool moved = target != m_progress.target();
    if (moved) {
        const double pixels = std::abs(target - m_progress.value(now())) * M_PI * m_size * scale() * devicePixelRatioF();
        m_ringStep = ringMove().duration / std::max(1.0, 2 * pixels);
        m_progress.set(target, ringMove(), now(), environment().reduceMotion);
    }
    const OrbTexts before = m_shown;
    refreshTexts();
    if (moved && m_shown == before)
        update();
}

void OrbButton::refreshTexts() {
    const OrbTexts next = texts();
    // A new identity swaps the title: the old one rises away as the new one comes up.
    if (next.identity != m_shown.identity) {
        m_previous = m_shown;
        m_swap.jump(0);
        m_swap.set(1, NightMotion::snapLasting(0.12), now(), environment().reduceMotion);
    }
    const bool changed = !(next == m_shown);
    m_shown = next;
    const QString tooltip = QString::fromStdString(localized(next.tooltip, uiLanguageCode()));
    if (tooltip != toolTip()) {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
    }
    if (changed)
        update();
}

void OrbButton::hoverChanged(bool inside, QPointF at) {
    // Over the button's square only, in its own coordinates.
    const QRectF button = buttonRect();
    const QPointF local = at - button.topLeft();
    const bool over = inside && button.contains(at);
    const bool changed = over ? m_motion.pointerAt(local.x(), local.y(), button.width(), isLive(),
                                                   environment().motionFPS, now())
                              : m_motion.pointerLeft();
    if (!changed)
        return;
    m_spark.set(isLive() ? m_motion.sparkOffset : 0, NightMotion::snap(), now(), environment().reduceMotion);
    refreshTexts();
    update();
}

void OrbButton::environmentChanged() { refreshTexts(); }

void OrbButton::mousePressEvent(QMouseEvent* event) {
    SettingsButton::mousePressEvent(event);
    pressChanged();
}

void OrbButton::mouseReleaseEvent(QMouseEvent* event) {
    SettingsButton::mouseReleaseEvent(event);
    pressChanged();
}

void OrbButton::pressChanged() {
    const bool reduce = environment().reduceMotion;
    m_detent.set(isPressed() && !reduce ? 0.962 : 1, detentSpring, now(), reduce);
    update();
}

Seconds OrbButton::nextFrameAfter(Seconds t) const {
    const bool others = m_flash.isAnimating(t) || m_spark.isAnimating(t) || m_detent.isAnimating(t) || m_swap.isAnimating(t);
    return others || environment().reduceMotion ? 0 : m_ringStep;
}

bool OrbButton::isAnimating(Seconds t) const {
    return m_flash.isAnimating(t) || m_spark.isAnimating(t) || m_progress.isAnimating(t) || m_detent.isAnimating(t) ||
           m_swap.isAnimating(t);
}

void OrbButton::paint(QPainter& p, const QSizeF& size) {
    const Seconds t = now();
    const EnvironmentValues env = environment();
    const bool live = isLive();
    const QPointF c(size.width() / 2, size.height() / 2);

    BezelInput bezel;
    bezel.state = m_state;
    bezel.progress = m_stats.progress();
    bezel.size = m_size;
    bezel.tickCount = tickCount;
    bezel.hoverAngle = live ? m_motion.hoverAngle : std::nullopt;
    bezel.flash = live ? m_flash.value(t) : 0;
    bezel.plain = env.plain;
    paintBezel(p, c, bezel, scale() * devicePixelRatioF());

    // The label, pressed into its detent about the centre.
    p.save();
    const double detent = m_detent.value(t);
    p.translate(c);
    p.scale(detent, detent);
    p.translate(-c);
    paintOrb(p, c, OrbLook{m_state, m_size, true, live ? m_spark.value(t) : 0, env.plain}, scale() * devicePixelRatioF());
    paintRing(p, c, t);
    paintLabel(p, c, t);
    p.restore();
    if (isAnimating(t))
        requestFrame(nextFrameAfter(t));
}

void OrbButton::paintRing(QPainter& p, QPointF c, Seconds t) const {
    if (m_state != HeroState::ready || environment().plain)
        return;
    const double progress = environment().reduceMotion ? m_stats.progress() : m_progress.value(t);
    // Turned by −90° so it starts at the top and fills clockwise.
    const QPainterPath arc = Shapes::trimmedCircle(c, m_size / 2, 0, std::max(progress, 0.02), -90);
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setCapStyle(Qt::RoundCap);
    BlurCache::shared().drawShadow(p, stroker.createStroke(arc), NightPalette::withOpacity(NightPalette::accent(), 0.65),
                                   5, {}, scale() * devicePixelRatioF());
    p.strokePath(arc, QPen(NightPalette::withOpacity(NightPalette::accentPale(), 0.9), 2, Qt::SolidLine, Qt::RoundCap));
}

void OrbButton::paintLabel(QPainter& p, QPointF c, Seconds t) const {
    const double swap = environment().reduceMotion ? 1 : m_swap.value(t);
    if (swap < 1)
        paintTitle(p, m_previous, c, -3 * swap, 1 - swap);
    paintTitle(p, m_shown, c, 3 * (1 - swap), swap);
}

void OrbButton::paintTitle(QPainter& p, const OrbTexts& texts, QPointF c, double offset, double opacity) const {
    if (opacity <= 0)
        return;
    const bool hovered = texts.identity.rfind("orb.hover.", 0) == 0;
    const OrbMetrics m = orbMetrics(m_size, hovered || m_actionTitle.has_value());
    const double width = 0.82 * m_size;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    // The stack of title (or pause symbol) and caption, centred as a whole, spacing 4.
    const QFont titleFont = nightFont(m.titleSize, QFont::Light);
    const QFont captionFont = nightFont(m.captionSize);
    const QFontMetricsF titleMetrics(titleFont), captionMetrics(captionFont);
    const double titleHeight = texts.pauseSymbol ? m.pauseSize : titleMetrics.height();
    // A caption longer than the orb's inside (a long translation) takes a second line; the stack stays centred.
    const QString caption = texts.caption ? localizable(qt(*texts.caption)) : QString();
    const double captionLines =
        texts.caption ? captionMetrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, caption).height()
                      : 0;
    const double captionHeight = texts.caption ? std::max(captionLines, captionMetrics.height()) + 4 : 0;
    double y = c.y() - (titleHeight + captionHeight) / 2 + offset;
    const QRectF titleBox(c.x() - width / 2, y, width, titleHeight);
    if (texts.pauseSymbol) {
        Symbols::draw(p, QStringLiteral("pause.fill"), titleBox, m.pauseSize, NightPalette::textSecondary());
    } else {
        p.setFont(titleFont);
        p.setPen(NightPalette::text());
        p.drawText(titleBox, Qt::AlignCenter | Qt::TextWordWrap, localizable(qt(texts.title)));
    }
    if (texts.caption) {
        y += titleHeight + 4;
        p.setFont(captionFont);
        p.setPen(NightPalette::textTertiary());
        p.drawText(QRectF(c.x() - width / 2, y, width, captionHeight - 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   caption);
    }
    p.restore();
}

} // namespace nokto
