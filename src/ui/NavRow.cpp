/*
 * Lays out and paints a navigation row. Both strings are localised in the constructor, so
 * measuring and painting work on the text that is shown. The ideal width adds up the same fonts
 * and gaps that painting takes away again, which leaves the detail exactly its own width in a row
 * of that size.
 */
#include "ui/NavRow.h"
#include "ui/Localizable.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace nokto {

NavRow::NavRow(const QString& title, const QString& detail, bool divider, std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_title(localizable(title)), m_detail(localizable(detail)), m_divider(divider) {
    setAccessibleName(m_title);
    setHoverLight(12, 1, 0.06);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSizeF NavRow::idealSize() const {
    const double title = QFontMetricsF(nightFont(14.5)).horizontalAdvance(m_title);
    const double detail = QFontMetricsF(nightFont(13)).horizontalAdvance(m_detail);
    // The extra point is the hairline's, below the 46 that take the pointer.
    return {32 + title + 8 + detail + 8 + 8, m_divider ? 47.0 : 46.0};
}

void NavRow::paintFace(QPainter& p, const QSizeF& size) {
    const QRectF row(0, 0, size.width(), 46);
    const QRectF inner = row.adjusted(16, 0, -16, 0);
    const double chevron = 8;
    p.setFont(nightFont(14.5));
    p.setPen(NightPalette::text());
    // The title is served first, with only the chevron's 8 and two gaps of 8 held back: in a row
    // 300 wide the inner width is 268, so the title may take 244, and the detail then gets 0.
    const double titleWidth = std::min(QFontMetricsF(p.font()).horizontalAdvance(m_title), inner.width() - chevron - 16);
    p.drawText(QRectF(inner.left(), 0, titleWidth, 46), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(nightFont(13));
    p.setPen(NightPalette::textTertiary());
    const double detailLeft = inner.left() + titleWidth + 8;
    const double detailWidth = std::max(inner.right() - chevron - 8 - detailLeft, 0.0);
    p.drawText(QRectF(detailLeft, 0, detailWidth, 46), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(m_detail, Qt::ElideRight, detailWidth));
    Symbols::draw(p, QStringLiteral("chevron.right"), QRectF(inner.right() - chevron, 0, chevron, 46), 11,
                  NightPalette::textTertiary(), 1.4);
    paintHoverLight(p, row.size());
    if (m_divider)
        p.fillRect(QRectF(16, 46, std::max(size.width() - 16, 0.0), 1), NightPalette::fillFaint());
}

} // namespace nokto
