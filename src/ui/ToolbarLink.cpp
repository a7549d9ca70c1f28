/*
 * Shows a title as a clickable text link, sized to its text and recoloured under the pointer; the
 * base button takes the action.
 */
#include "ui/ToolbarLink.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace nokto {

ToolbarLink::ToolbarLink(const QString& title, std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_title(title) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF ToolbarLink::idealSize() const {
    // The font must match the one in paintFace. A text 61.2 points wide gets 62 + 1 = 63.
    return {std::ceil(QFontMetricsF(nightFont(12.5)).horizontalAdvance(m_title)) + 1, 28};
}

void ToolbarLink::paintFace(QPainter& p, const QSizeF& size) {
    p.setFont(nightFont(12.5));
    p.setPen(m_hover.on() ? NightPalette::text() : NightPalette::textSecondary());
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, m_title);
}

void ToolbarLink::hoverChanged(bool inside, QPointF) {
    // Moves within the link change nothing, so only entering and leaving repaint.
    if (inside != m_hover.on()) {
        m_hover.setOn(inside);
        update();
    }
}

} // namespace nokto
