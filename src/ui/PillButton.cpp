/*
 * Sizes, hit-tests and paints a text button shaped as a capsule of fixed height. `hits` and
 * `paintFace` share the shape from `capsule`. The font, heights and side padding are written out
 * in several methods, so a change to one must be repeated in the others.
 */
#include "ui/PillButton.h"
#include "ui/Localizable.h"

#include "ui/BlurCache.h"
#include "ui/LiquidGlass.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nokto {

PillButton::PillButton(const QString& title, bool primary, bool small, std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_title(localizable(title)), m_primary(primary), m_small(small) {
    setAccessibleName(m_title);
    setUsesPressStyle(true);
    setHoverLight(999, 1.04, primary ? 0 : 0.08);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSizeF PillButton::idealSize() const {
    const QFontMetricsF metrics(nightFont(m_small ? 12.5 : 14, QFont::DemiBold));
    return {std::ceil(metrics.horizontalAdvance(m_title)) + (m_small ? 28 : 40), m_small ? 30.0 : 38.0};
}

QSize PillButton::minimumSizeHint() const {
    const QSize ideal = sizeHint();
    const double inset = m_small ? 28 : 40;
    // Leaves the padding and 48 points for text: 76 points when small, 88 otherwise, times the
    // scale. A shorter title keeps its ideal width.
    return {std::min(ideal.width(), int(std::ceil((inset + 48) * scale()))), ideal.height()};
}

// Centred vertically: in a height of 50 the large capsule starts at 6.
QRectF PillButton::capsule(const QSizeF& size) const {
    const double h = m_small ? 30 : 38;
    return {0, (size.height() - h) / 2, size.width(), h};
}

bool PillButton::hits(QPointF at) const { return Shapes::capsule(capsule(logicalSize())).contains(at); }

void PillButton::paintFace(QPainter& p, const QSizeF& size) {
    const EnvironmentValues env = environment();
    const QRectF r = capsule(size);
    const QPainterPath shape = Shapes::capsule(r);
    if (m_primary) {
        BlurCache::shared().drawShadow(p, shape, NightPalette::white(0.25), 12, {}, scale());
        p.fillPath(shape, NightPalette::paper());
    } else {
        paintLiquidGlass(p, r, std::nullopt, NightPalette::white(0.06), env.plain, env);
        Shapes::strokeInside(p, r, r.height() / 2, 1, NightPalette::fill());
    }
    p.setFont(nightFont(m_small ? 12.5 : 14, QFont::DemiBold));
    p.setPen(m_primary ? QColor(11, 11, 12) : NightPalette::text());
    const double inset = m_small ? 14 : 20;
    // The 2 spare points keep rounding from cutting a title at its ideal width; the floor of 0
    // covers a face narrower than its padding.
    const QString shown = QFontMetricsF(p.font()).elidedText(m_title, Qt::ElideRight, std::max(r.width() - 2 * inset + 2, 0.0));
    p.drawText(r, Qt::AlignCenter, shown);
    // `paintHoverLight` is given only a size, so the origin moves to the capsule's corner first.
    p.save();
    p.translate(r.topLeft());
    paintHoverLight(p, r.size());
    p.restore();
}

} // namespace nokto
