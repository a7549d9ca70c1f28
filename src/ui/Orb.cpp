/*
 * Keeps the orb's look and hands it to the painter, centred in the frame.
 */
#include "ui/Orb.h"

#include "ui/Localizable.h"

#include <QPainter>

namespace nokto {

Orb::Orb(HeroState state, double size, bool halo, QWidget* parent) : KitView(parent) {
    m_look.state = state;
    m_look.size = size;
    m_look.halo = halo;
    setAccessibleName(localizable(QString::fromUtf8(heroTitle(state).data(), qsizetype(heroTitle(state).size()))));
}

void Orb::setSparkOffsetDegrees(double degrees) {
    m_look.sparkOffsetDegrees = degrees;
    update();
}

void Orb::paint(QPainter& p, const QSizeF& size) {
    // Plain is read afresh into a copy at each paint, so the stored look never holds an outdated
    // setting.
    OrbLook look = m_look;
    look.plain = environment().plain;
    paintOrb(p, QPointF(size.width() / 2, size.height() / 2), look, scale() * devicePixelRatioF());
}

} // namespace nokto
