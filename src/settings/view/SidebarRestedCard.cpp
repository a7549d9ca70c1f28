/*
 * Shows today's and all-time rest, either as a full card with a ruler or as two stacked figures. A
 * change in the statistics runs refresh(), which stops unless the rest figures differ from those
 * last shown, and otherwise updates the ruler, the tooltip, the child positions and the painting.
 * The size, the placing of children and the painting are computed separately from the same row
 * heights and gaps, so a changed gap must be changed in all of them. Layout sums use unscaled
 * units, and child geometry is multiplied by the scale at the end.
 */
#include "settings/view/SidebarRestedCard.h"

#include "common/Localization.h"
#include "settings/RestedTexts.h"
#include "ui/FerroMicroRuler.h"
#include "ui/Localizable.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace nokto {

namespace {

constexpr double padding = 11;
constexpr double fourHours = 14400;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The heights of the full card's rows.
struct FullRows {
    double top, ruler = 9, hairline = 1.5, bottom;
};

// The top row takes the taller of the replay button and the two text lines with their gap of 2.
// Without a button the text alone decides.
FullRows fullRows(const QWidget* replay) {
    const double label = QFontMetricsF(nightFont(10.5, QFont::Medium)).height();
    const double figure = QFontMetricsF(nightFont(20, QFont::DemiBold)).height();
    const double button = replay ? replay->sizeHint().height() : 0;
    return {std::max(label + 2 + figure, button), 9, 1.5, QFontMetricsF(nightFont(12.5, QFont::DemiBold)).height()};
}

} // namespace

// The ruler must exist before the sweep is set and before the first refresh(), since both pass
// values to it. That refresh also gives the card its first tooltip and positions.
SidebarRestedCard::SidebarRestedCard(StatsModel& stats, Options options, QWidget* replayButton, QWidget* parent)
    : KitView(parent), m_stats(stats), m_options(options), m_replay(replayButton) {
    if (m_replay)
        m_replay->setParent(this);
    if (!m_options.compact)
        m_ruler = new FerroMicroRuler(0, 24, 1, this);
    m_subscription = m_stats.observe([this] { refresh(); });
    setRulerSweep(options.scrolls, options.rulerSweep);
    refresh();
}

// The observer holds a bare pointer to this card, so it has to be removed before the card goes.
// The statistics model must therefore outlive the card.
SidebarRestedCard::~SidebarRestedCard() { m_stats.unobserve(m_subscription); }

// Taking the larger value keeps all-time rest from showing less than today's: 300 seconds today
// against a stored total of 240 gives 300.
int SidebarRestedCard::total() const { return std::max(m_stats.restedSeconds(), m_stats.totalRestedSeconds()); }

void SidebarRestedCard::setRulerSweep(bool scrolls, double sweep) {
    m_options.scrolls = scrolls;
    m_options.rulerSweep = sweep;
    // With reduced motion, or when no sweep is running, the ruler goes straight to its finished
    // state of 1. Otherwise a sweep of 0.4 is passed on as it is. The compact card has no ruler.
    if (m_ruler)
        m_ruler->setSweep(m_options.reduceMotion || !scrolls ? 1 : sweep);
}

void SidebarRestedCard::refresh() {
    // The statistics change every second while the countdown runs; the card shows only the rest.
    RestFigures figures = m_stats.rest();
    // On the first call m_shown is empty and equals no figures, so the card gets filled in even
    // when all figures are zero.
    if (figures == m_shown)
        return;
    m_shown = std::move(figures);
    // Rest is in seconds: 5400 gives 0.375 of the ruler, and 18000 would give 1.25 and is held at
    // 1.
    if (m_ruler)
        m_ruler->setProgress(std::min(today() / fourHours, 1.0));
    setToolTip(qs(restedSummaryText(today(), total(), m_stats.restedSince(), uiLanguageCode())));
    // The ideal height can change here, as the compact card gains its second line once the total
    // reaches 60 seconds. place() is called directly because the layout need not send a resize.
    updateGeometry();
    place();
    update();
}

QSizeF SidebarRestedCard::idealSize() const {
    // The button's size hint is in scaled pixels, so it is divided by the scale to match the
    // unscaled sums below.
    const QSizeF button = m_replay ? QSizeF(m_replay->sizeHint()) / scale() : QSizeF();
    if (m_options.compact) {
        const double figures = QFontMetricsF(nightFont(10.5, QFont::DemiBold)).height() +
                               (showsCompactTotal() ? 1 + QFontMetricsF(nightFont(9, QFont::Medium)).height() : 0);
        // The 6 separates figures and button, and the 14 is the space below the button that
        // place() also leaves.
        return {std::max(60.0, button.width()), figures + 6 + button.height() + 14};
    }
    const FullRows rows = fullRows(m_replay);
    // Four rows have three gaps of 8 between them, with the padding above and below.
    return {220, padding * 2 + rows.top + rows.ruler + rows.hairline + rows.bottom + 3 * 8};
}

void SidebarRestedCard::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    place();
}

void SidebarRestedCard::place() {
    const QSizeF size = logicalSize();
    const double s = scale();
    if (m_options.compact) {
        if (m_replay) {
            const QSizeF b = QSizeF(m_replay->sizeHint()) / s;
            m_replay->setGeometry(QRectF((size.width() - b.width()) / 2 * s, (size.height() - 14 - b.height()) * s,
                                         b.width() * s, b.height() * s).toRect());
        }
        return;
    }
    const FullRows rows = fullRows(m_replay);
    if (m_replay) {
        const QSizeF b = QSizeF(m_replay->sizeHint()) / s;
        // The button sits against the right padding and is centred in the top row's height.
        m_replay->setGeometry(QRectF((size.width() - padding - b.width()) * s, (padding + (rows.top - b.height()) / 2) * s,
                                     b.width() * s, b.height() * s).toRect());
    }
    if (m_ruler)
        m_ruler->setGeometry(QRectF(padding * s, (padding + rows.top + 8) * s, (size.width() - 2 * padding) * s,
                                    rows.ruler * s).toRect());
}

void SidebarRestedCard::paint(QPainter& p, const QSizeF& size) {
    if (m_options.compact)
        paintCompact(p, size);
    else
        paintFull(p, size);
}

void SidebarRestedCard::paintCompact(QPainter& p, const QSizeF& size) {
    const QFont todayFont = nightFont(10.5, QFont::DemiBold);
    const QFont totalFont = nightFont(9, QFont::Medium);
    double y = 0;
    // The figures start at the top edge, and the gap of 1 between them matches the one counted in
    // idealSize().
    const double h1 = QFontMetricsF(todayFont).height();
    p.setFont(todayFont);
    p.setPen(NightPalette::textSecondary());
    p.drawText(QRectF(0, y, size.width(), h1), Qt::AlignCenter, qs(restedShortText(today())));
    if (showsCompactTotal()) {
        y += h1 + 1;
        p.setFont(totalFont);
        p.setPen(NightPalette::textTertiary());
        p.drawText(QRectF(0, y, size.width(), QFontMetricsF(totalFont).height()), Qt::AlignCenter,
                   qs(restedLongText(total())));
    }
}

void SidebarRestedCard::paintFull(QPainter& p, const QSizeF& size) {
    const QRectF box(QPointF(0, 0), size);
    // Plain and immersed cards both get a black ground. Plain then takes precedence for the
    // border, which is thicker and pure white.
    const bool black = m_options.plain || m_options.oledImmersed;
    p.fillPath(Shapes::continuousRect(box, 12), black ? QColor(Qt::black) : NightPalette::inkElevated());
    if (m_options.plain)
        Shapes::strokeInside(p, box, 12, 1.5, Qt::white);
    else
        Shapes::strokeInside(p, box, 12, 1, m_options.oledImmersed ? NightPalette::fill() : NightPalette::stroke());

    const FullRows rows = fullRows(m_replay);
    const double inner = size.width() - 2 * padding;
    const QFont labelFont = nightFont(10.5, QFont::Medium);
    const QFont todayFont = nightFont(20, QFont::DemiBold);
    const double labelHeight = QFontMetricsF(labelFont).height();
    const double figureHeight = QFontMetricsF(todayFont).height();
    // When the button is taller than the text, the two lines are centred beside it: a row of 44
    // with a stack of 36 starts 4 below the padding.
    const double stackTop = padding + (rows.top - (labelHeight + 2 + figureHeight)) / 2;
    p.setFont(labelFont);
    p.setPen(NightPalette::textTertiary());
    p.drawText(QRectF(padding, stackTop, inner, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               localizable(QStringLiteral("Rested today")));
    p.setFont(todayFont);
    p.setPen(NightPalette::text());
    p.drawText(QRectF(padding, stackTop + labelHeight + 2, inner, figureHeight), Qt::AlignLeft | Qt::AlignVCenter,
               qs(restedShortText(today())));

    // This steps past the ruler, which is a child widget placed at the same offset by place(),
    // plus the gap below it.
    double y = padding + rows.top + 8 + rows.ruler + 8;
    // The line is 0.5 thick and lies at the bottom of its 1.5 row.
    p.fillRect(QRectF(padding, y + 1, inner, 0.5), m_options.plain ? NightPalette::white(0.35) : NightPalette::fill());
    y += rows.hairline + 8;

    const double h = rows.bottom;
    Symbols::draw(p, QStringLiteral("moon.stars.fill"), QRectF(padding, y + h / 2 - 4.5, 9, 9), 9,
                  NightPalette::withOpacity(NightPalette::accent(), 0.8));
    p.setFont(labelFont);
    p.setPen(NightPalette::textTertiary());
    p.drawText(QRectF(padding + 9 + 5, y, inner, h), Qt::AlignLeft | Qt::AlignVCenter, localizable(QStringLiteral("All time")));
    p.setFont(nightFont(12.5, QFont::DemiBold));
    p.setPen(NightPalette::textSecondary());
    p.drawText(QRectF(padding, y, inner, h), Qt::AlignRight | Qt::AlignVCenter, qs(restedLongText(total())));
}

} // namespace nokto
