/*
 * Maps a value to a place on a track of evenly spaced stops, and mouse or keyboard input back to a
 * stop. Mouse events fill m_drag, which takes precedence over m_value for the pointer and the
 * highlighted label until release. Input reports a stop's value through m_pick and leaves m_value
 * alone; the value changes through setValue. Both setValue and paint go through pointerX, which
 * retargets the shared pointer animation, and paint requests frames while it runs.
 */
#include "ui/FerroTickRuler.h"
#include "ui/Localizable.h"

#include "ui/BlurCache.h"
#include "ui/NightPalette.h"
#include "ui/RulerLabel.h"
#include "ui/Shapes.h"
#include "ui/SoftHover.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {
using namespace NightPalette;
// Presses below this height do not start a drag; the labels begin at 36 + 8 = 44 points.
constexpr double trackHeight = 36;
constexpr double rowSpacing = 8;
constexpr double inset = 12; // the first and last stops sit this far in from the track's ends

const TimingCurve& pointerEase() {
    static const TimingCurve value{hoverEase().curve, 0.15};
    return value;
}
} // namespace

FerroTickRuler::FerroTickRuler(const QString& title, std::vector<ValueStop> stops, double value,
                               std::function<void(double)> pick, QWidget* parent)
    : KitView(parent), m_stops(std::move(stops)), m_value(value), m_pick(std::move(pick)) {
    setAccessibleName(localizable(title));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    for (const ValueStop& stop : m_stops) {
        const double stopValue = stop.value;
        m_labels.push_back(new RulerLabel(stop.label, [this, stopValue] {
            if (m_pick)
                m_pick(stopValue);
        }, this));
    }
    setValue(value);
}

void FerroTickRuler::setValue(double value) {
    m_value = value;
    // An empty shownIndex equals no index, so a value between stops leaves every label unselected.
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setShown(shownIndex() == i);
    // The pointer starts moving now, not at the next redraw.
    pointerX();
    update();
}

// Stops are spaced by index, not by value: four stops sit at 0, 1/3, 2/3 and 1, and a single one
// in the middle.
double FerroTickRuler::position(std::size_t i) const {
    const std::size_t n = m_stops.size();
    return n > 1 ? double(i) / double(n - 1) : 0.5;
}

double FerroTickRuler::trackWidth() const { return std::max(logicalSize().width(), 40.0); }
// The length between the first and last stop. The floor of 1 keeps the divisions by it valid on a
// very narrow track.
double FerroTickRuler::usable() const { return std::max(trackWidth() - 2 * inset, 1.0); }

std::optional<double> FerroTickRuler::pointerFraction() const {
    // The order matters: a live drag comes first, then a previewed stop, then an exact match, and
    // just then interpolation. An exact match may be a stop with a negative value, which the
    // interpolation leaves out.
    if (m_drag.liveFraction)
        return m_drag.liveFraction;
    if (m_drag.previewIndex)
        return position(*m_drag.previewIndex);
    if (const auto exact = exactIndex())
        return position(*exact);
    // Between stops: interpolated over the stops of value 0 or more, on their even positions.
    std::vector<std::size_t> d;
    for (std::size_t i = 0; i < m_stops.size(); ++i)
        if (m_stops[i].value >= 0)
            d.push_back(i);
    if (d.empty())
        return std::nullopt;
    if (m_value <= m_stops[d.front()].value)
        return position(d.front());
    if (m_value >= m_stops[d.back()].value)
        return position(d.back());
    // Relies on these stops ascending in value. With stops 5, 10 and 20 at 0, 0.5 and 1, an
    // unmatched value of 12 gives 0.5 + 2/10 × 0.5 = 0.6. The 0.0001 floor avoids dividing by zero
    // between equal values.
    for (std::size_t k = 0; k + 1 < d.size(); ++k) {
        const ValueStop& a = m_stops[d[k]];
        const ValueStop& b = m_stops[d[k + 1]];
        if (a.value <= m_value && m_value <= b.value)
            return position(d[k]) + (m_value - a.value) / std::max(b.value - a.value, 0.0001) *
                                        (position(d[k + 1]) - position(d[k]));
    }
    return position(d.back());
}

// Although const, this moves the mutable animation on: it sets the target for the present state,
// then returns where the pointer is now.
std::optional<double> FerroTickRuler::pointerX() const {
    const std::optional<double> f = pointerFraction();
    if (!f)
        return std::nullopt;
    const double target = inset + *f * usable();
    const EnvironmentValues env = environment();
    // The pointer follows a drag at once and eases to a new value.
    if (!m_pointerPlaced || m_drag.dragging || usable() != m_placedUsable) {
        m_pointer.jump(target);
        m_pointerPlaced = true;
        m_placedUsable = usable();
    } else {
        m_pointer.set(target, pointerEase(), now(), env.reduceMotion);
    }
    return m_pointer.value(now());
}

std::size_t FerroTickRuler::indexAt(double x) const {
    const std::size_t n = m_stops.size();
    if (n < 2)
        return 0;
    // On a 224-point track with 5 stops, x = 90 gives 78 / 200 × 4 = 1.56, which rounds to stop 2.
    // Points beyond the ends are held at the first or last stop.
    const double t = std::clamp((x - inset) / usable(), 0.0, 1.0) * double(n - 1);
    return std::min(std::size_t(std::lround(t)), n - 1);
}

int FerroTickRuler::tickCount(std::size_t n) {
    if (n <= 3)
        return 17;
    // 8n - 7 puts a stop on every eighth tick: 25 ticks for 4 stops, 33 for 5. From 6 stops on the
    // count is held at 37.
    const int t = 8 * int(n) - 7;
    return t < 37 ? t : 37;
}

QString FerroTickRuler::accessibleValueText() const {
    const auto exact = exactIndex();
    return exact ? localizable(m_stops[*exact].label) : QStringLiteral("custom");
}

void FerroTickRuler::adjust(bool increment) {
    if (m_stops.empty())
        return;
    if (const auto record = environment().recordActivity)
        record();
    // At times there is no stop to move to; the activity has been recorded by then, but nothing is
    // picked.
    if (const auto i = adjustedStop(m_stops, m_value, increment); i && m_pick)
        m_pick(m_stops[*i].value);
}

void FerroTickRuler::step(long steps) {
    if (m_stops.empty())
        return;
    const auto fraction = pointerFraction();
    const long last = long(m_stops.size()) - 1;
    // Starts at the matching stop, else at the one nearest the pointer, else at the first. With
    // stops 5, 10 and 20 and an unmatched value of 12, the pointer at 0.6 is nearest index 1, so
    // one step up picks 20 and one down picks 5.
    const long from = long(exactIndex().value_or(fraction ? indexAt(inset + *fraction * usable()) : 0));
    if (const auto record = environment().recordActivity)
        record();
    if (m_pick)
        m_pick(m_stops[std::size_t(std::clamp(from + steps, 0L, last))].value);
}

void FerroTickRuler::keyPressEvent(QKeyEvent* event) {
    constexpr long pageStops = 2;
    // A step as long as the list passes either end from any stop, and step clamps it to the first
    // or last.
    const long ends = long(m_stops.size());
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up: step(1); break;
    case Qt::Key_Left:
    case Qt::Key_Down: step(-1); break;
    case Qt::Key_PageUp: step(pageStops); break;
    case Qt::Key_PageDown: step(-pageStops); break;
    case Qt::Key_Home: step(-ends); break;
    case Qt::Key_End: step(ends); break;
    default: KitView::keyPressEvent(event); return;
    }
    event->accept();
}

void FerroTickRuler::dragChanged(double x) {
    m_drag.dragging = true;
    m_drag.liveFraction = std::clamp((x - inset) / usable(), 0.0, 1.0);
    // The pointer uses the free fraction while the labels use the nearest stop, so a label lights
    // up before anything is picked.
    m_drag.previewIndex = m_stops.empty() ? std::nullopt : std::optional<std::size_t>(indexAt(x));
    // The value is unchanged; the call refreshes the labels, places the pointer and repaints for
    // the new drag state.
    setValue(m_value);
}

void FerroTickRuler::dragEnded(double x) {
    const std::size_t i = indexAt(x);
    // The drag is cleared before the pick, so the pointer eases from where it was let go, and a
    // setValue made inside m_pick is not hidden by the old preview.
    m_drag = {};
    setValue(m_value);
    // Without stops there is nothing to pick.
    if (m_stops.empty())
        return;
    if (const auto record = environment().recordActivity)
        record();
    if (m_pick)
        m_pick(m_stops[i].value);
}

void FerroTickRuler::mousePressEvent(QMouseEvent* event) {
    const QPointF at = logicalPoint(event->position());
    // An ignored press goes on to the parent widget.
    if (event->button() != Qt::LeftButton || at.y() > trackHeight) {
        event->ignore();
        return;
    }
    m_tracking = true;
    // The press already counts as a drag, so a plain click previews its stop and picks it on
    // release.
    dragChanged(at.x());
}

void FerroTickRuler::mouseMoveEvent(QMouseEvent* event) {
    if (m_tracking)
        dragChanged(logicalPoint(event->position()).x());
}

void FerroTickRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_tracking || event->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    dragEnded(logicalPoint(event->position()).x());
}

QSizeF FerroTickRuler::idealSize() const {
    double labels = 0, height = 0;
    for (RulerLabel* l : m_labels) {
        // The 4 points per label and 8 more cover the smallest gaps and the end margins that
        // layoutLabels uses.
        labels += l->sizeHint().width() / scale() + 4;
        height = std::max(height, l->sizeHint().height() / scale());
    }
    return {std::max(labels + 8, 120.0), trackHeight + rowSpacing + height};
}

void FerroTickRuler::resizeEvent(QResizeEvent* event) {
    layoutLabels();
    KitView::resizeEvent(event);
}

void FerroTickRuler::layoutLabels() {
    if (m_labels.empty())
        return;
    const double s = scale();
    const double row = logicalSize().width() - 8;
    double widths = 0;
    for (RulerLabel* l : m_labels)
        widths += l->sizeHint().width() / s;
    // Spare width is shared between the labels. Three labels of 30 points in 120 get gaps of (112
    // - 90) / 2 = 11 and start at 4, 45 and 86, so the last ends 4 points before the edge.
    const double gap = m_labels.size() > 1 ? std::max((row - widths) / double(m_labels.size() - 1), 4.0) : 0;
    double x = 4;
    for (RulerLabel* l : m_labels) {
        const QSizeF size = QSizeF(l->sizeHint()) / s;
        l->setGeometry(QRect(int(x * s), int((trackHeight + rowSpacing) * s), l->sizeHint().width(), l->sizeHint().height()));
        x += size.width() + gap;
    }
}

void FerroTickRuler::paint(QPainter& p, const QSizeF& size) {
    const EnvironmentValues env = environment();
    const bool black = env.plain || env.oledImmersed;
    const QRectF track(0, 0, size.width(), trackHeight);
    p.fillPath(Shapes::continuousRect(track, 10), black ? QColor(Qt::black) : QColor(11, 12, 15));
    if (env.plain)
        Shapes::strokeInside(p, track, 10, 1.5, Qt::white);
    else if (env.oledImmersed)
        Shapes::strokeInside(p, track, 10, 1, fill());
    else
        Shapes::strokeInside(p, track, 10, 1, cardSheen(track));

    const std::optional<double> px = pointerX();
    paintTicks(p, track.size(), px);
    if (px) {
        const QRectF pointer(*px - 2, (trackHeight - 24) / 2, 4, 24);
        const QPainterPath shape = Shapes::capsule(pointer);
        if (!env.plain) {
            BlurCache::shared().drawShadow(p, shape, withOpacity(accentPale(), 0.85), 5, {}, scale());
            BlurCache::shared().drawShadow(p, shape, withOpacity(accent(), 0.45), 10, {}, scale());
        }
        p.fillPath(shape, paper());
    }
    // pointerX has just set the animation's target, so this check covers a move that began in this
    // very paint.
    if (m_pointer.isAnimating(now()))
        requestFrame();
}

void FerroTickRuler::paintTicks(QPainter& p, const QSizeF& track, std::optional<double> px) const {
    const EnvironmentValues env = environment();
    const std::size_t n = m_stops.size();
    const int count = tickCount(n);
    const double w = track.width(), h = track.height();
    for (int i = 0; i < count; ++i) {
        const double at = double(i) / (count - 1);
        // The same 12-point margin as the pointer's, so ticks and pointer line up at the stops.
        const double x = std::max(w - 24, 1.0) * at + 12;
        bool stopTick = false;
        // At 37 ticks a stop can fall between two of them. Half a tick gap is 1/72, about 0.0139,
        // which is under 0.015, so each stop still marks a tick.
        for (std::size_t j = 0; n >= 2 && j < n && !stopTick; ++j)
            stopTick = std::abs(double(j) / double(n - 1) - at) < 0.015;
        const double half = stopTick ? 8.5 : 5;
        double opacity = env.plain ? (stopTick ? 0.72 : 0.34) : (stopTick ? 0.34 : 0.15);
        // The glow fades evenly to nothing 38 points from the pointer: a tick 19 points away gains
        // 0.26.
        if (!env.plain && px)
            opacity += 0.52 * std::max(0.0, 1 - std::abs(*px - x) / 38);
        QPen pen(white(opacity), stopTick ? 1.25 : 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.drawLine(QPointF(x, h / 2 - half), QPointF(x, h / 2 + half));
    }
}

} // namespace nokto
