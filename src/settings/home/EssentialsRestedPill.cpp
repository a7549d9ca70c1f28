/*
 * Shows today's and all-time rest in a capsule that follows the statistics. The constructor
 * subscribes to them, and each notice runs refresh, which compares the rest figures with those
 * last shown and only on a difference renews the texts, the geometry and the drawing. Both
 * idealSize and paint build the same parts from the current figures, so the measured and the drawn
 * layout must stay in step. The statistics must outlive the pill.
 */
#include "settings/home/EssentialsRestedPill.h"

#include "common/Localization.h"
#include "settings/RestedTexts.h"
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

// Filled by position with the four texts; the fonts keep their defaults, so measuring and painting
// use the same ones.
struct PillParts {
    QString todayText, todayLabel, totalText, totalLabel;
    QFont figure = nightFont(11.5, QFont::DemiBold);
    QFont label = nightFont(10.5, QFont::Medium);
    double width(const QString& text, const QFont& font) const { return QFontMetricsF(font).horizontalAdvance(text); }
    // symbol, spacing 7, today pair, 7, divider, 7, total pair; pairs spaced 3.5.
    double contentWidth() const {
        // The fixed pieces come to 38.25, to which the four text widths are added. A change here
        // needs the same change in the steps of x in paint.
        return 9.5 + 7 + width(todayText, figure) + 3.5 + width(todayLabel, label) + 7 + 0.75 + 7 +
               width(totalText, figure) + 3.5 + width(totalLabel, label);
    }
};

} // namespace

EssentialsRestedPill::EssentialsRestedPill(StatsModel& stats, bool plain, QWidget* parent)
    : KitView(parent), m_stats(stats), m_plain(plain) {
    m_subscription = m_stats.observe([this] { refresh(); });
    refresh();
}

// The handler holds a pointer to this pill, so it must be gone before the pill is.
EssentialsRestedPill::~EssentialsRestedPill() { m_stats.unobserve(m_subscription); }

// With 90 seconds today and a stored total of 60 this gives 90, so the pill already shows.
int EssentialsRestedPill::total() const { return std::max(m_stats.restedSeconds(), m_stats.totalRestedSeconds()); }

bool EssentialsRestedPill::isShown() const { return total() >= 60; }

void EssentialsRestedPill::refresh() {
    // The statistics change every second while the countdown runs; the pill shows only the rest.
    RestFigures figures = m_stats.rest();
    // m_shown is empty before the first refresh and so equals no figures: the constructor's call
    // always gets past this test.
    if (figures == m_shown)
        return;
    m_shown = std::move(figures);
    const QString summary = QString::fromStdString(restedSummaryText(today(), total(), m_stats.restedSince(), uiLanguageCode()));
    setToolTip(summary);
    setAccessibleName(summary);
    updateGeometry();
    update();
}

QSizeF EssentialsRestedPill::idealSize() const {
    if (!isShown())
        return {0, 0};
    PillParts parts{QString::fromStdString(restedShortText(today())), localizable(QStringLiteral("today")),
                    QString::fromStdString(restedLongText(total())), localizable(QStringLiteral("all time"))};
    return {parts.contentWidth() + 22, QFontMetricsF(parts.figure).height() + 9};
}

void EssentialsRestedPill::paint(QPainter& p, const QSizeF& size) {
    if (!isShown())
        return;
    const QRectF box(QPointF(0, 0), size);
    p.fillPath(Shapes::capsule(box), m_plain ? QColor(Qt::black) : NightPalette::white(0.04));
    const QPainterPath inset = Shapes::capsule(box.adjusted(0.375, 0.375, -0.375, -0.375));
    p.strokePath(inset, QPen(m_plain ? NightPalette::white(0.65) : NightPalette::fill(), 0.75));

    PillParts parts{QString::fromStdString(restedShortText(today())), localizable(QStringLiteral("today")),
                    QString::fromStdString(restedLongText(total())), localizable(QStringLiteral("all time"))};
    const double mid = size.height() / 2;
    // Half of the 22 that idealSize adds to the content, leaving the same margin at the right.
    double x = 11;
    Symbols::draw(p, QStringLiteral("moon.stars.fill"), QRectF(x, mid - 4.75, 9.5, 9.5), 9.5,
                  NightPalette::withOpacity(NightPalette::accent(), 0.85));
    x += 9.5 + 7;
    auto text = [&](const QString& s, const QFont& font, const QColor& colour) {
        const double w = parts.width(s, font);
        p.setFont(font);
        p.setPen(colour);
        // The rectangle is 1 wider than the measured text, but x moves on by the measured width
        // alone, as contentWidth counts it.
        p.drawText(QRectF(x, 0, w + 1, size.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
        x += w;
    };
    text(parts.todayText, parts.figure, NightPalette::text());
    x += 3.5;
    text(parts.todayLabel, parts.label, NightPalette::textTertiary());
    x += 7;
    p.fillRect(QRectF(x, mid - 5, 0.75, 10), m_plain ? NightPalette::white(0.4) : NightPalette::fillFaint());
    x += 0.75 + 7;
    text(parts.totalText, parts.figure, NightPalette::textSecondary());
    x += 3.5;
    text(parts.totalLabel, parts.label, NightPalette::textTertiary());
}

} // namespace nokto
