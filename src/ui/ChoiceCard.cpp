/*
 * Wraps a content widget in a pressable card and blends the card's fill and edge between an idle
 * and a selected look. One animated number carries the selection: the constructor jumps it to 0 or
 * 1, setSelected starts it towards the other end, and paintFace mixes colours and edge width by
 * it, asking for further frames while it moves.
 */
#include "ui/ChoiceCard.h"

#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace nokto {

namespace {
QColor mixedColour(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}
} // namespace

ChoiceCard::ChoiceCard(bool selected, std::optional<double> height, std::function<void()> action, QWidget* content,
                       QWidget* parent)
    : SettingsButton(std::move(action), parent), m_selected(selected), m_height(height), m_content(content),
      m_layout(new QVBoxLayout(this)) {
    setUsesPressStyle(true);
    setHoverLight(14, 1.015, 0.05);
    // A press on the content passes through it, so the whole card reacts as one button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layout->setSpacing(0);
    m_layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    m_layout->addStretch(1);
    m_selection.jump(selected ? 1 : 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    environmentChanged();
}

void ChoiceCard::environmentChanged() {
    // Layout margins are in pixels, so the 14 points are scaled again whenever the environment
    // changes: 21 pixels at scale 1.5.
    const int m = int(std::lround(14 * scale()));
    m_layout->setContentsMargins(m, m, m, m);
}

void ChoiceCard::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selection.set(selected ? 1 : 0, NightMotion::snap(), now(), environment().reduceMotion);
    update();
}

QSizeF ChoiceCard::idealSize() const {
    // The size hint is in pixels and is brought back to points before 14 points a side are added.
    // The optional height is a minimum: taller content still wins.
    const QSizeF content = QSizeF(m_content->sizeHint()) / scale() + QSizeF(28, 28);
    return {content.width(), std::max(content.height(), m_height.value_or(0))};
}

void ChoiceCard::paintFace(QPainter& p, const QSizeF& size) {
    using namespace NightPalette;
    const EnvironmentValues env = environment();
    const double s = m_selection.value(now());
    const QRectF r(QPointF(0, 0), size);
    const QColor idleFill = env.plain ? QColor(Qt::black) : inkVeil();
    const QColor onFill = withOpacity(accent(), env.plain ? 0.22 : 0.08);
    p.fillPath(Shapes::continuousRect(r, 14), mixedColour(idleFill, onFill, s));
    const QColor idleEdge = env.plain ? QColor(Qt::white) : fill();
    const double idleWidth = env.plain ? 1.25 : 1;
    // Half-way through the change the edge is 1.125 points wide; in the plain look it stays at
    // 1.25.
    Shapes::strokeInside(p, r, 14, idleWidth + (1.25 - idleWidth) * s,
                         mixedColour(idleEdge, withOpacity(accent(), env.plain ? 1 : 0.65), s));
    paintHoverLight(p, size);
    if (m_selection.isAnimating(now()))
        requestFrame();
}

} // namespace nokto
