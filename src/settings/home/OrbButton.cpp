#include "settings/home/OrbButton.h"

#include "common/Localization.h"
#include "ui/BezelTicks.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/OrbPainter.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

constexpr int tickCount = 48;
// The blur of the ring's glow, in points.
constexpr double ringShadowBlur = 5;
// How far the view reaches beyond the button, as a share of the size: room for the blurred glow.
constexpr double bleed = 0.25;

QString qt(const std::string& text) { return QString::fromStdString(text); }

const TimingCurve& flashFade() {
    static const TimingCurve curve{QEasingCurve(QEasingCurve::OutQuad), 0.09};
    return curve;
}

// How the label's title and caption are laid in their boxes.
constexpr int titleFlags = Qt::AlignCenter | Qt::TextWordWrap;
constexpr int captionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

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
    m_progress = m_stats.progress();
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
// them, so anything else leaves the orb as drawn. The progress moves once a second, by a pixel or two of the
// ring: it steps there in one small redraw of the ring's end (and of the countdown, where shown), not in frames
// between. That redraw is drawn at once: posted for later, it would take the event loop round once more each
// second, for a redraw that nothing else joins.
void OrbButton::statsChanged() {
    const double before = std::exchange(m_progress, m_stats.progress());
    QRegion area = refreshTexts(RedrawArea::label);
    if (showsProgress() && before != m_progress)
        area += progressStepArea(before);
    if (area == QRegion(rect()))
        update();
    else if (!area.isEmpty())
        repaint(area);
}

QRegion OrbButton::progressStepArea(double from) const {
    // A jump (the countdown started again) redraws the whole ring; a step only where it changed.
    if (std::abs(m_progress - from) > 0.05)
        return rect();
    const QPointF c = centre();
    // Clockwise from the top, as the ring and the ticks are drawn.
    const auto onCircle = [&](double radius, double turn) { return Shapes::pointOnCircle(c, radius, turn, -90); };
    // The ring's end, from where it was to where it is now, with its stroke and glow.
    const double radius = m_size / 2;
    const double a = std::max(from, 0.02), b = std::max(m_progress, 0.02);
    QRectF end(onCircle(radius, a), QSizeF());
    for (double turn : {(a + b) / 2, b})
        end = end.united(QRectF(onCircle(radius, turn), QSizeF()));
    QRegion area = pixelsAround(end, 2 + 2 * ringShadowBlur);
    // The bezel's ticks lit by the progress, where one more lit (or one fewer), with the one before it.
    const int litBefore = litTickCount(m_state, from, tickCount), lit = litTickCount(m_state, m_progress, tickCount);
    const double inner = bezelInnerDiameter(m_size) / 2, outer = bezelOuterDiameter(m_size) / 2 + 2.5;
    for (int i = std::min(litBefore, lit) - 1; litBefore != lit && i <= std::max(litBefore, lit); ++i) {
        const double turn = double(i) / tickCount;
        area += pixelsAround(QRectF(onCircle(inner, turn), onCircle(outer, turn)).normalized(), 3);
    }
    return area;
}

QPointF OrbButton::centre() const { return {logicalSize().width() / 2, logicalSize().height() / 2}; }

QRect OrbButton::pixelsAround(const QRectF& logical, double margin) const {
    const QRectF grown = logical.adjusted(-margin, -margin, margin, margin);
    return QRectF(grown.topLeft() * scale(), grown.size() * scale()).toAlignedRect() & rect();
}

QRegion OrbButton::refreshTexts(RedrawArea area) {
    const OrbTexts next = texts();
    // A new identity swaps the title: the old one rises away as the new one comes up.
    const bool swapped = next.identity != m_shown.identity;
    if (swapped) {
        m_previous = m_shown;
        m_swap.jump(0);
        m_swap.set(1, NightMotion::snapLasting(0.12), now(), environment().reduceMotion);
    }
    const bool changed = !(next == m_shown);
    const OrbTexts before = std::exchange(m_shown, next);
    const QString tooltip = QString::fromStdString(localized(next.tooltip, uiLanguageCode()));
    if (tooltip != toolTip()) {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
    }
    if (!changed)
        return {};
    if (area == RedrawArea::label && !swapped)
        return pixelsAround(changedLabelBox(before, next), 1);
    return rect();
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

void OrbButton::environmentChanged() {
    m_stacks.clear();
    update(refreshTexts());
}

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

bool OrbButton::isAnimating(Seconds t) const {
    return m_flash.isAnimating(t) || m_spark.isAnimating(t) || m_detent.isAnimating(t) || m_swap.isAnimating(t);
}

void OrbButton::paint(QPainter& p, const QSizeF& size) {
    const Seconds t = now();
    const EnvironmentValues env = environment();
    const bool live = isLive();
    const QPointF c(size.width() / 2, size.height() / 2);

    BezelInput bezel;
    bezel.state = m_state;
    bezel.progress = m_progress;
    bezel.size = m_size;
    bezel.tickCount = tickCount;
    bezel.hoverAngle = live ? m_motion.hoverAngle : std::nullopt;
    bezel.flash = live ? m_flash.value(t) : 0;
    bezel.plain = env.plain;
    paintBezel(p, c, bezel, scale() * devicePixelRatioF(), paintedArea(), &m_bezelTicks);

    // The label, pressed into its detent about the centre; pressed, it is drawn whole.
    p.save();
    const double detent = m_detent.value(t);
    p.translate(c);
    p.scale(detent, detent);
    p.translate(-c);
    const PaintedArea area = detent == 1 ? paintedArea() : PaintedArea();
    paintOrb(p, c, OrbLook{m_state, m_size, true, live ? m_spark.value(t) : 0, env.plain}, scale() * devicePixelRatioF(),
             area);
    paintRing(p, c);
    paintLabel(p, c, t, area);
    p.restore();
    if (isAnimating(t))
        requestFrame();
}

void OrbButton::paintRing(QPainter& p, QPointF c) {
    if (m_state != HeroState::ready || environment().plain)
        return;
    // Starts at the top and fills clockwise. Both are drawn from kept pictures: a second's step draws anew
    // only the short stretch from the last whole step to the end.
    const double progress = std::max(m_progress, 0.02);
    const double pixelScale = scale() * devicePixelRatioF();
    m_ringGlow.paint(p, c, {m_size / 2, 2, NightPalette::withOpacity(NightPalette::accent(), 0.65), ringShadowBlur, pixelScale},
                     progress);
    m_ringStroke.paint(p, c, {m_size / 2, 2, NightPalette::withOpacity(NightPalette::accentPale(), 0.9), 0, pixelScale},
                       progress);
}

void OrbButton::paintLabel(QPainter& p, QPointF c, Seconds t, const PaintedArea& area) const {
    const double swap = environment().reduceMotion ? 1 : m_swap.value(t);
    if (swap < 1)
        paintTitle(p, m_previous, c, -3 * swap, 1 - swap, area);
    paintTitle(p, m_shown, c, 3 * (1 - swap), swap, area);
}

OrbButton::LabelStack OrbButton::labelStack(const OrbTexts& texts, QPointF c) const {
    // The texts shown and those swapped away are laid out once, about the origin.
    auto kept = std::find_if(m_stacks.begin(), m_stacks.end(), [&texts](const auto& k) { return k.first == texts; });
    if (kept == m_stacks.end()) {
        if (m_stacks.size() >= 2)
            m_stacks.erase(m_stacks.begin());
        m_stacks.emplace_back(texts, layOutLabel(texts));
        kept = std::prev(m_stacks.end());
    }
    LabelStack stack = kept->second;
    for (QRectF* box : {&stack.titleBox, &stack.captionBox, &stack.titleInk, &stack.captionInk})
        box->translate(c);
    return stack;
}

OrbButton::LabelStack OrbButton::layOutLabel(const OrbTexts& texts) const {
    const QPointF c(0, 0);
    // The stack of title (or pause symbol) and caption, centred as a whole, spacing 4.
    const bool hovered = texts.identity.rfind("orb.hover.", 0) == 0;
    const OrbMetrics m = orbMetrics(m_size, hovered || m_actionTitle.has_value());
    const KeptFont& titleFont = keptFont(m_titleFont, m.titleSize, QFont::Light);
    const double captionFontBefore = m_captionFont.pixelSize;
    const KeptFont& captionFont = keptFont(m_captionFont, m.captionSize, QFont::Normal);
    LabelStack stack{m, titleFont.font, captionFont.font};
    const double width = 0.82 * m_size;
    const double titleHeight = texts.pauseSymbol ? m.pauseSize : titleFont.height;
    // A caption longer than the orb's inside (a long translation) takes a second line; the stack stays centred.
    // It stays the same while the countdown's title changes every second: it is measured once.
    stack.caption = texts.caption ? localizable(qt(*texts.caption)) : QString();
    if (texts.caption && (m_captionMeasured.first != stack.caption || m_captionMeasured.second.isNull() ||
                          captionFontBefore != captionFont.pixelSize)) {
        m_captionMeasured = {stack.caption, QFontMetricsF(captionFont.font)
                                                .boundingRect(QRectF(0, 0, width, 1e6), captionFlags, stack.caption)};
        // Laid out once too: the redraw of the title beside it reaches into it every second.
        const double lines = std::max(m_captionMeasured.second.height(), captionFont.height);
        m_captionLine = CentredTextLine::layOut(stack.caption, stack.captionFont, QSizeF(width, lines), this,
                                                layoutDirection(), CentredTextLine::Vertically::top);
    }
    const QRectF captionLines = texts.caption ? m_captionMeasured.second : QRectF();
    if (texts.caption)
        stack.captionLine = m_captionLine;
    const double captionHeight = texts.caption ? std::max(captionLines.height(), captionFont.height) + 4 : 0;
    const double y = c.y() - (titleHeight + captionHeight) / 2;
    stack.titleBox = QRectF(c.x() - width / 2, y, width, titleHeight);
    stack.title = localizable(qt(texts.title));
    // The countdown's title changes every second: shaped once here, it is measured and drawn from the same line.
    if (!texts.pauseSymbol)
        stack.titleLine = CentredTextLine::layOut(stack.title, stack.titleFont, QSizeF(width, titleHeight), this,
                                                  layoutDirection(), CentredTextLine::Vertically::centred,
                                                  &countdownGlyphs(stack.titleFont));
    // A title of one line lies centred in its box, as wide as its letters.
    const double advance = texts.pauseSymbol ? width
                           : stack.titleLine ? stack.titleLine->advance()
                                             : QFontMetricsF(stack.titleFont).horizontalAdvance(stack.title);
    stack.titleInk = advance < width ? QRectF(c.x() - advance / 2, y, advance, titleHeight) : stack.titleBox;
    if (texts.caption) {
        stack.captionBox = QRectF(c.x() - width / 2, y + titleHeight + 4, width, captionHeight - 4);
        stack.captionInk = captionLines.translated(stack.captionBox.topLeft());
    }
    return stack;
}

const OrbButton::KeptFont& OrbButton::keptFont(KeptFont& kept, double pixelSize, QFont::Weight weight) {
    // The font kept shares what the toolkit found for it (its engine and its glyphs), which a new font of the
    // same family and size looks up again.
    if (kept.pixelSize != pixelSize || kept.weight != weight || kept.height == 0) {
        kept.font = nightFont(pixelSize, weight);
        kept.height = QFontMetricsF(kept.font).height();
        kept.pixelSize = pixelSize;
        kept.weight = weight;
    }
    return kept;
}

const KeptGlyphs& OrbButton::countdownGlyphs(const QFont& font) const {
    if (!m_countdownGlyphs || !(m_countdownGlyphs->font() == font))
        m_countdownGlyphs.emplace(QStringLiteral("0123456789:"), font, this);
    return *m_countdownGlyphs;
}

QRectF OrbButton::changedLabelBox(const OrbTexts& before, const OrbTexts& now) const {
    const LabelStack a = labelStack(before, centre()), b = labelStack(now, centre());
    // Where only the title changed (the countdown's seconds), the caption stays as drawn.
    const bool titleOnly = before.caption == now.caption && before.pauseSymbol == now.pauseSymbol;
    QRectF changed = titleOnly ? a.titleInk.united(b.titleInk)
                               : a.titleBox.united(a.captionBox).united(b.titleBox).united(b.captionBox);
    // The countdown's seconds: only the digits that changed, where the others stay put; down the line, only
    // where its glyphs show ink, where that is known.
    double above = 3, below = 3;
    if (titleOnly && a.titleLine && b.titleLine && a.titleBox == b.titleBox) {
        if (const auto span = b.titleLine->changedSpan(*a.titleLine, b.titleBox.width()))
            changed = QRectF(b.titleBox.x() + span->first, changed.y(), span->second - span->first, changed.height());
        const auto inkA = a.titleLine->inkRows(a.titleBox), inkB = b.titleLine->inkRows(b.titleBox);
        if (inkA && inkB) {
            changed.setTop(std::min(inkA->first, inkB->first));
            changed.setBottom(std::max(inkA->second, inkB->second));
            above = below = 1; // the glyphs' smoothing
        }
    }
    // A few points more for glyphs that reach past their line.
    return changed.adjusted(-3, -above, 3, below);
}

void OrbButton::paintTitle(QPainter& p, const OrbTexts& texts, QPointF c, double offset, double opacity,
                           const PaintedArea& area) const {
    if (opacity <= 0)
        return;
    const LabelStack stack = labelStack(texts, c + QPointF(0, offset));
    // Glyphs reach a few points past their line; what lies wholly outside the area is not laid out again.
    const auto shows = [&area](const QRectF& ink) { return area.reaches(ink.adjusted(-3, -3, 3, 3)); };
    p.save();
    p.setOpacity(p.opacity() * opacity);
    if (texts.pauseSymbol) {
        Symbols::draw(p, QStringLiteral("pause.fill"), stack.titleBox, stack.metrics.pauseSize, NightPalette::textSecondary());
    } else if (shows(stack.titleInk)) {
        p.setPen(NightPalette::text());
        if (stack.titleLine) {
            stack.titleLine->draw(p, stack.titleBox);
        } else {
            p.setFont(stack.titleFont);
            p.drawText(stack.titleBox, titleFlags, stack.title);
        }
    }
    if (texts.caption && shows(stack.captionInk)) {
        p.setPen(NightPalette::textTertiary());
        if (stack.captionLine) {
            stack.captionLine->draw(p, stack.captionBox);
        } else {
            p.setFont(stack.captionFont);
            p.drawText(stack.captionBox, captionFlags, stack.caption);
        }
    }
    p.restore();
}

} // namespace nokto
