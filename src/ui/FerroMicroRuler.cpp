/*
 * Draws evenly spaced ticks and lights the first of them in proportion to progress times sweep.
 * The setters store their values as given and request a repaint; limits are applied when litTicks
 * and drawnTicks are read, as paint does each time.
 */
#include "ui/FerroMicroRuler.h"

#include "ui/NightPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nokto {

FerroMicroRuler::FerroMicroRuler(double progress, int ticks, double sweep, QWidget* parent)
    : KitView(parent), m_progress(progress), m_ticks(ticks), m_sweep(sweep) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FerroMicroRuler::setProgress(double progress) {
    m_progress = progress;
    update();
}

void FerroMicroRuler::setSweep(double sweep) {
    m_sweep = sweep;
    update();
}

// The minimum of 8 also keeps the division by n - 1 in paint away from zero.
int FerroMicroRuler::drawnTicks() const { return std::max(m_ticks, 8); }

int FerroMicroRuler::litTicks() const {
    // Progress 0.5 and sweep 0.5 over 20 ticks light 5; a product above 1 lights them all.
    return int(std::lround(std::clamp(m_progress * m_sweep, 0.0, 1.0) * drawnTicks()));
}

void FerroMicroRuler::paint(QPainter& p, const QSizeF& size) {
    const bool plain = environment().plain;
    const int n = drawnTicks();
    const int lit = litTicks();
    const double w = size.width(), h = size.height();
    for (int i = 0; i < n; ++i) {
        const double x = i * w / (n - 1);
        // Every sixth tick from the first spans the full height; the others start 38% down.
        const bool major = i % 6 == 0;
        QColor colour;
        if (i < lit)
            colour = plain ? QColor(Qt::white) : NightPalette::withOpacity(NightPalette::accentPale(), 0.85);
        else
            colour = NightPalette::white(plain ? 0.3 : (major ? 0.2 : 0.1));
        QPen pen(colour, major ? 1.3 : 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawLine(QPointF(x, major ? 0 : 0.38 * h), QPointF(x, h));
    }
}

} // namespace nokto
