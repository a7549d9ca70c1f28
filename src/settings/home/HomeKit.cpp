#include "settings/home/HomeKit.h"

#include "common/Localization.h"
#include "ui/KitText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace nokto::home {

int Metrics::px(double points) const { return int(std::lround(points * zoom)); }

QVBoxLayout* vstack(QWidget* owner, const Metrics& m, double spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m.px(spacing));
    return layout;
}

QHBoxLayout* hstack(QWidget* owner, const Metrics& m, double spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m.px(spacing));
    return layout;
}

KitText* text(const QString& line, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    return new KitText(line, size, weight, colour, parent);
}

KitText* wrapped(const QString& line, double size, QFont::Weight weight, const QColor& colour, double wrapWidth,
                 const Metrics& m, QWidget* parent) {
    auto* label = new KitText(line, size, weight, colour, parent);
    label->setFit(KitText::Fit::wrap);
    // Not every layout above passes a width down: the text keeps the height it needs at the width it gets.
    label->setMinimumHeight(label->heightForWidth(m.px(std::max(wrapWidth, 120.0))));
    // A paragraph narrows with the page instead of holding it at the width of its one long line.
    label->setMinimumWidth(m.px(80));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    return label;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QString tr(const std::string& english) { return fromStd(localized(english, uiLanguageCode())); }

FrameBox::FrameBox(FrameLook look, const Metrics& m, QWidget* parent)
    : QWidget(parent), m_look(std::move(look)), m_zoom(m.zoom) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void FrameBox::paintEvent(QPaintEvent*) {
    // A box with neither glow, fill nor line (a tour spot not being shown) draws nothing.
    const bool glows = m_look.glow.alpha() > 0 && m_look.glowRadius > 0;
    const bool stroked = m_look.strokeWidth > 0 && m_look.stroke.alpha() > 0;
    if (!glows && !m_look.fill && !stroked)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double room = m_look.outset * m_zoom;
    const QRectF bounds = QRectF(rect()).adjusted(room, room, -room, -room);
    const double radius = m_look.capsule ? bounds.height() / 2 : m_look.radius * m_zoom;
    if (glows) {
        // A soft halo: rings of falling opacity just outside the shape.
        const double reach = m_look.glowRadius * m_zoom / 2;
        const int rings = 8;
        for (int i = rings; i >= 1; --i) {
            const double grow = reach * i / rings;
            QColor c = m_look.glow;
            c.setAlphaF(m_look.glow.alphaF() * 0.35 * (1.0 - double(i) / (rings + 1)));
            QPainterPath ring;
            ring.addRoundedRect(bounds.adjusted(-grow, -grow, grow, grow).translated(0, m_look.glowOffsetY * m_zoom),
                                radius + grow, radius + grow);
            p.fillPath(ring, c);
        }
    }
    const double inset = m_look.strokeWidth * m_zoom / 2;
    const QRectF shape = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(shape, std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    if (m_look.fill)
        p.fillPath(path, *m_look.fill);
    if (stroked) {
        p.setPen(QPen(m_look.stroke, m_look.strokeWidth * m_zoom));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

} // namespace nokto::home
