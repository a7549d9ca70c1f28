/*
 * Draws a localized text inside a capsule outline, sized from the text's measured width.
 */
#include "ui/SettingsEarlyBadge.h"
#include "ui/Localizable.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace nokto {

SettingsEarlyBadge::SettingsEarlyBadge(const QString& text, const QColor& tint, QWidget* parent)
    : KitView(parent), m_text(localizable(text)), m_tint(tint) {
    // The width may shrink below the ideal but not grow past it; the height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSizeF SettingsEarlyBadge::idealSize() const {
    const QFontMetricsF metrics(nightFont(10, QFont::DemiBold));
    return {metrics.horizontalAdvance(m_text) + 12, 17};
}

void SettingsEarlyBadge::paint(QPainter& p, const QSizeF& size) {
    // The capsule stays 17 points high and is centred in a taller widget: at a height of 21 it
    // starts at 2.
    const QRectF box(0, (size.height() - 17) / 2, size.width(), 17);
    Shapes::strokeInside(p, box, box.height() / 2, 1, NightPalette::withOpacity(m_tint, 0.5));
    p.setPen(m_tint);
    p.setFont(nightFont(10, QFont::DemiBold));
    p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter, m_text);
}

} // namespace nokto
