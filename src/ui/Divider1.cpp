/*
 * Paints a faint line from 16 points in to the trailing end, and lets mouse events through.
 */
#include "ui/Divider1.h"

#include "ui/NightPalette.h"

#include <QPainter>

namespace nokto {

Divider1::Divider1(QWidget* parent) : KitView(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Divider1::paint(QPainter& p, const QSizeF& size) {
    // Below 16 points of width the line shrinks to nothing instead of getting a negative width.
    p.fillRect(QRectF(16, 0, std::max(size.width() - 16, 0.0), 1), NightPalette::fillFaint());
}

} // namespace nokto
