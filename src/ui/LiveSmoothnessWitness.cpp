/*
 * Draws a card with a rate readout and a rail on which a knob swings at the shown frame rate,
 * trailed by its earlier positions. A precise timer only triggers repaints; the position comes
 * from the animation clock, so a late or dropped tick shifts no later frame. Changes of rate,
 * running state and visibility pass through schedule() or stop the timer directly. Where motion is
 * off, the knob rests in the middle and no trail is drawn.
 */
#include "ui/LiveSmoothnessWitness.h"
#include "ui/Localizable.h"

#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {
using namespace NightPalette;
constexpr double frequency = 2.1;
// A position along the rail from 0.06 to 0.94, so the knob never touches the ends; one full swing
// takes 2π / 2.1, about 3 seconds.
double swing(double t) { return 0.5 + 0.44 * std::sin(frequency * t); }
} // namespace

LiveSmoothnessWitness::LiveSmoothnessWitness(int fps, bool running, QWidget* parent)
    : KitView(parent), m_fps(fps), m_running(running), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("smoothness.witness.rail"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Sets the accessible name too. The widget is not yet visible here, so the timer starts only
    // with the show event.
    setFps(fps);
}

// The floor also keeps the divisions by this rate valid: an fps of 0 is shown and timed as 24.
int LiveSmoothnessWitness::shownRate() const { return std::max(m_fps, 24); }

QString LiveSmoothnessWitness::readout() const {
    // A rate of 60 reads "60 Hz · 16.7".
    return QStringLiteral("%1 Hz · %2").arg(shownRate()).arg(QString::asprintf("%.1f", 1000.0 / shownRate()));
}

void LiveSmoothnessWitness::setFps(int fps) {
    m_fps = fps;
    setAccessibleName(QStringLiteral("Live smoothness witness: %1 Hz, %2 ms/frame")
                          .arg(shownRate())
                          .arg(QString::asprintf("%.1f", 1000.0 / shownRate())));
    schedule();
    update();
}

void LiveSmoothnessWitness::setRunning(bool running) {
    m_running = running;
    schedule();
    update();
}

bool LiveSmoothnessWitness::isMoving() const {
    const EnvironmentValues env = environment();
    return m_running && !env.calm && !env.reduceMotion;
}

void LiveSmoothnessWitness::showEvent(QShowEvent* event) {
    // The widget already counts as visible when this event arrives, so schedule() can start the
    // timer.
    schedule();
    KitView::showEvent(event);
}

void LiveSmoothnessWitness::hideEvent(QHideEvent* event) {
    m_timer->stop();
    KitView::hideEvent(event);
}

void LiveSmoothnessWitness::schedule() {
    // Redrawn at the shown rate and no more often, while on screen; stopped, the resting picture needs no timer.
    if (isMoving() && isVisible())
        m_timer->start(int(std::ceil(1000.0 / shownRate())));
    else
        m_timer->stop();
}

double LiveSmoothnessWitness::quantisedTime() const {
    const double g = shownRate();
    // Steps the clock to the last frame boundary: at 30 Hz, 1.05 s is 31.5 frames, so the time
    // used is 31 / 30, about 1.033 s. Extra repaints within one frame then show the same picture.
    return std::floor(now() * g) / g;
}

double LiveSmoothnessWitness::knobPosition() const { return isMoving() ? swing(quantisedTime()) : 0.5; }

void LiveSmoothnessWitness::paint(QPainter& p, const QSizeF& size) {
    const EnvironmentValues env = environment();
    const QRectF box(QPointF(0, 0), size);
    const bool black = env.plain || env.oledImmersed;
    p.fillPath(Shapes::continuousRect(box, 11), black ? QColor(Qt::black) : ink());
    if (env.plain)
        Shapes::strokeInside(p, box, 11, 1.5, Qt::white);
    else if (env.oledImmersed)
        Shapes::strokeInside(p, box, 11, 1, fill());
    else
        Shapes::strokeInside(p, box, 11, 1, cardSheen(box));

    const QRectF inner = box.adjusted(12, 10, -12, -10);
    QFont caption = nightFont(10, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.05);
    p.setFont(caption);
    p.setPen(textTertiary());
    const QRectF header(inner.left(), inner.top(), inner.width(), 14);
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, localizable(QStringLiteral("Live smoothness witness")).toUpper());
    p.setFont(nightFont(11, QFont::DemiBold));
    p.setPen(paper());
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, readout() + QStringLiteral("  ms/frame"));

    const QRectF rail(inner.left(), header.bottom() + 8, inner.width(), 24);
    const bool moving = isMoving();
    // Read once and handed on, so the knob and its trail are computed from the same instant.
    const double t = moving ? quantisedTime() : 0;
    paintRail(p, rail, moving ? swing(t) : 0.5, moving, t);
}

void LiveSmoothnessWitness::paintRail(QPainter& p, const QRectF& rail, double knob, bool animating, double t) const {
    const bool plain = environment().plain;
    // Leaves 10 points free at each end: a rail 220 wide has 200 of travel, and a knob of 0.5 lies
    // 110 from its left edge. The minimum of 1 keeps a very narrow rail from reversing the
    // direction.
    const double u = std::max(rail.width() - 20, 1.0);
    const double y = rail.center().y();
    const double kx = rail.left() + knob * u + 10;
    for (int i = 0; i <= 40; ++i) {
        const double x = rail.left() + u * i / 40 + 10;
        const bool major = i % 5 == 0;
        // Ticks brighten near the knob, by up to 0.5 and fading to nothing 34 points away: a major
        // tick at 17 points gets 0.32 + 0.25 = 0.57. Plain mode uses fixed, stronger values.
        double opacity = plain ? (major ? 0.72 : 0.34) : (major ? 0.32 : 0.14) + 0.5 * std::max(0.0, 1 - std::abs(kx - x) / 34);
        QPen pen(white(opacity), major ? 1.2 : 0.9, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        const double half = major ? 7.5 : 4.2;
        p.drawLine(QPointF(x, y - half), QPointF(x, y + half));
    }
    p.setPen(Qt::NoPen);
    if (animating && !plain) {
        for (int k = 1; k <= 6; ++k) {
            // Each ghost lies where the swing was k frame times earlier. Dividing by 7 keeps the
            // weight above zero up to the last one: from k = 1 to 6 the radius shrinks from about
            // 3.1 to 1.8 and the opacity from 0.31 to 0.05.
            const double pk = swing(t - k * frameTime());
            const double w = 1 - k / 7.0;
            p.setBrush(withOpacity(accent(), 0.36 * w));
            const double r = (0.55 * w + 0.45) * 3.4;
            p.drawEllipse(QPointF(rail.left() + pk * u + 10, y), r, r);
        }
    }
    if (!plain) {
        QRadialGradient glow(QPointF(kx, y), 11);
        // Stops are fractions of the 11-point radius, so these colours fall 1 and 6 points from
        // the centre.
        glow.setColorAt(1.0 / 11, withOpacity(accentPale(), 0.55));
        glow.setColorAt(6.0 / 11, withOpacity(accent(), 0.18));
        glow.setColorAt(1, Qt::transparent);
        p.setBrush(glow);
        p.drawEllipse(QPointF(kx, y), 11, 11);
    }
    // Drawn last, to lie above the ticks, the trail and the glow.
    p.setBrush(plain ? QColor(Qt::white) : paper());
    p.drawEllipse(QPointF(kx, y), 3.8, 3.8);
}

} // namespace nokto
