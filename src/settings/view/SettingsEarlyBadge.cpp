// The badge beside settings titles: 10 pt semibold text in the tint, 6 pt side padding, 17 pt tall, a 1 pt
// capsule outline in the tint at half opacity.
#include "settings/view/SettingsEarlyBadge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nokto {

SettingsEarlyBadge::SettingsEarlyBadge(const QString& text, const QColor& tint, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SettingsEarlyBadge::badgeFont() const {
    QFont f = font();
    f.setPointSizeF(10);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize SettingsEarlyBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 12)), 17};
}

void SettingsEarlyBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor outline = m_tint;
    outline.setAlphaF(m_tint.alphaF() * 0.5f);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    const double radius = box.height() / 2;
    p.drawRoundedRect(box, radius, radius);
    p.setPen(m_tint);
    p.setFont(badgeFont());
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter, m_text);
}

} // namespace nokto
