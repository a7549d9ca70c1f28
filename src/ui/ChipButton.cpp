/*
 * Draws a selectable capsule and blends it between an idle and a selected look. `setSelected`
 * flips the flag at once and sends `m_selection` towards 0 or 1; `paintFace` reads that value at
 * each paint and requests another frame while it is moving. Painting and hit testing share
 * `capsuleRect`, so the leading gap is neither painted nor clickable.
 */
#include "ui/ChipButton.h"
#include "ui/Localizable.h"

#include "ui/LiquidGlass.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>

namespace nokto {

namespace {
using namespace NightPalette;
constexpr double gapWidth = 8;

QColor blendColour(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}
} // namespace

ChipButton::ChipButton(const QString& label, bool gapBefore, std::function<void()> action, QWidget* parent)
    : SettingsButton(std::move(action), parent), m_label(localizable(label)), m_gap(gapBefore) {
    setUsesPressStyle(true);
    setHoverLight(999, 1.05, 0.08);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipButton::setSelected(bool selected, bool animated) {
    // Returning early leaves a running animation alone, so `Chips` can call this on every chip
    // whenever its value is set.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selection.set(selected ? 1 : 0, NightMotion::snap(), now(), environment().reduceMotion || !animated);
    update();
}

QSizeF ChipButton::idealSize() const {
    // Measured in the heavier weight of the selected look, so the chip keeps one width when
    // selection changes the label's weight. The 26 leaves 13 on either side.
    const QFontMetricsF metrics(nightFont(12.5, QFont::DemiBold));
    return {(m_gap ? gapWidth : 0) + metrics.horizontalAdvance(m_label) + 26, 30};
}

QRectF ChipButton::capsuleRect() const {
    const QSizeF size = logicalSize();
    const double left = m_gap ? gapWidth : 0;
    return {left, (size.height() - 30) / 2, size.width() - left, 30};
}

bool ChipButton::hits(QPointF at) const { return Shapes::capsule(capsuleRect()).contains(at); }

void ChipButton::paintFace(QPainter& p, const QSizeF&) {
    const EnvironmentValues env = environment();
    const double s = m_selection.value(now());
    const QRectF r = capsuleRect();
    const QColor selectedFill = withOpacity(accent(), env.plain ? 0.30 : 0.18);
    paintLiquidGlass(p, r, std::nullopt, blendColour(white(0.06), selectedFill, s), env.plain, env);
    const QColor idleEdge = env.plain ? white(0.5) : fill();
    Shapes::strokeInside(p, r, r.height() / 2, 1, blendColour(idleEdge, withOpacity(accent(), 0.75), s));
    // A weight cannot be blended here, so it switches with the flag while the colours follow `s`.
    p.setFont(nightFont(12.5, m_selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(blendColour(textSecondary(), text(), s));
    p.drawText(r, Qt::AlignCenter, m_label);
    p.save();
    p.translate(r.topLeft());
    paintHoverLight(p, r.size());
    p.restore();
    if (m_selection.isAnimating(now()))
        requestFrame();
}

} // namespace nokto
