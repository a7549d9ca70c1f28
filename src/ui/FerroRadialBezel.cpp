/*
 * Keeps the dial's inputs in one struct and passes them to paintBezel, centred in the widget. Each
 * setter changes one field and requests a repaint.
 */
#include "ui/FerroRadialBezel.h"

#include "ui/OrbPainter.h"

#include <QPainter>

namespace nokto {

FerroRadialBezel::FerroRadialBezel(HeroState state, double progress, double size, int tickCount, QWidget* parent)
    : KitView(parent) {
    m_input.state = state;
    m_input.progress = progress;
    m_input.size = size;
    m_input.tickCount = tickCount;
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FerroRadialBezel::setHoverAngle(std::optional<double> angle) {
    m_input.hoverAngle = angle;
    update();
}

void FerroRadialBezel::setFlash(double flash) {
    m_input.flash = flash;
    update();
}

void FerroRadialBezel::setProgress(double progress) {
    m_input.progress = progress;
    update();
}

QSizeF FerroRadialBezel::idealSize() const {
    const double side = bezelOuterDiameter(m_input.size) + 6;
    return {side, side};
}

void FerroRadialBezel::paint(QPainter& p, const QSizeF& size) {
    // The plain flag is taken from the environment at each paint and put in a copy, so m_input
    // holds just what callers set.
    BezelInput in = m_input;
    in.plain = environment().plain;
    // Scale times the device pixel ratio gives device pixels per point.
    paintBezel(p, QPointF(size.width() / 2, size.height() / 2), in, scale() * devicePixelRatioF());
}

} // namespace nokto
