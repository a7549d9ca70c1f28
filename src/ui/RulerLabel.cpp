/*
 * Draws a short text centred in a button, semibold in the main colour while shown and regular in
 * the tertiary colour otherwise. Clicks are left to the base button.
 */
#include "ui/RulerLabel.h"
#include "ui/Localizable.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace nokto {

RulerLabel::RulerLabel(const QString& text, std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_text(localizable(text)) {}

void RulerLabel::setShown(bool shown) {
    if (shown != m_shown) {
        m_shown = shown;
        update();
    }
}

QSizeF RulerLabel::idealSize() const {
    // Measured in semibold whether shown or not, so switching the state needs only a repaint, not
    // a new layout.
    const QFontMetricsF metrics(nightFont(11, QFont::DemiBold));
    return {metrics.horizontalAdvance(m_text), metrics.height() + 4};
}

void RulerLabel::paintFace(QPainter& p, const QSizeF& size) {
    p.setFont(nightFont(11, m_shown ? QFont::DemiBold : QFont::Normal));
    p.setPen(m_shown ? NightPalette::text() : NightPalette::textTertiary());
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace nokto
