/*
 * Paints a rounded panel behind one content widget and lights it under the pointer. Pointer
 * changes go to the hover state, which says whether a repaint is due; painting then asks for
 * further frames for as long as the light is animating, and stops by itself.
 */
#include "ui/NightCard.h"

#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

namespace nokto {

NightCard::NightCard(double padding, QWidget* content, QWidget* parent)
    : KitView(parent), m_padding(padding), m_content(content), m_layout(new QVBoxLayout(this)) {
    m_layout->setSpacing(0);
    m_layout->addWidget(content, 0, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    environmentChanged();
}

void NightCard::environmentChanged() {
    // Layout margins are whole numbers, so the padding is scaled first and rounded after: 14 at a
    // scale of 1.25 is 17.5 and becomes 18.
    const int m = int(std::lround(m_padding * scale()));
    m_layout->setContentsMargins(m, m, m, m);
}

void NightCard::paint(QPainter& p, const QSizeF& size) {
    const EnvironmentValues env = environment();
    const QRectF r(QPointF(0, 0), size);
    p.fillPath(Shapes::continuousRect(r, 16), env.plain ? QColor(Qt::black) : NightPalette::inkVeil());
    if (env.plain)
        Shapes::strokeInside(p, r, 16, 1.5, Qt::white);
    else
        Shapes::strokeInside(p, r, 16, 1, NightPalette::cardSheen(r));
    m_hover.paintLight(p, size, env, now());
    if (m_hover.isAnimating(now()))
        requestFrame();
}

void NightCard::hoverChanged(bool inside, QPointF at) {
    if (m_hover.pointer(inside, at, environment(), now()))
        update();
}

} // namespace nokto
