/*
 * Measures and paints one string, and tells the layouts how far it may be narrowed. Measuring
 * works in logical points with the same font() that paint() uses; the pixel sizes given to Qt are
 * multiplied by scale(), while paint() gets a painter that is already scaled. The fit mode governs
 * the size policy, the minimum width and the drawing flags together, so a new mode has to be
 * handled in setFit(), minimumSizeHint() and paint().
 */
#include "ui/KitText.h"

#include "ui/NightFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace nokto {

KitText::KitText(const QString& text, double pixelSize, QFont::Weight weight, const QColor& colour, QWidget* parent)
    : KitView(parent), m_text(text), m_size(pixelSize), m_weight(weight), m_colour(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KitText::setText(const QString& text) {
    // A new size reflows the layout around the text: only for a text that changed.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void KitText::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void KitText::setFit(Fit fit) {
    m_fit = fit;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(fit == Fit::wrap);
    // With its width hint ignored, a layout may squeeze the text below its full length, which is
    // when eliding sets in.
    if (fit == Fit::elideRight || fit == Fit::elideMiddle)
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
    updateGeometry();
}

QFont KitText::font() const {
    QFont f = nightFont(m_size, m_weight);
    if (m_letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    return f;
}

QSizeF KitText::idealSize() const {
    const QFontMetricsF metrics(font());
    // Rounded up with a point to spare: an advance of 41.3 becomes 43.
    return {std::ceil(metrics.horizontalAdvance(m_text)) + 1, std::ceil(metrics.height())};
}

QSize KitText::minimumSizeHint() const {
    const QSize ideal = sizeHint();
    switch (m_fit) {
    case Fit::oneLine: return ideal;
    case Fit::elideRight:
    case Fit::elideMiddle: return {0, ideal.height()};
    case Fit::wrap: break;
    }
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString& word : m_text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return {int(std::ceil((widest + 1) * scale())), ideal.height()};
}

int KitText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    const double s = scale();
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width / s, 1e6), Qt::TextWordWrap, m_text);
    return int(std::ceil(std::max(bounds.height(), metrics.height()) * s));
}

void KitText::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    // Not every layout above asks a wrapped text its height for the width it gives: the text keeps the height
    // its lines need at the width it got, so no line is cut off at its bottom.
    if (m_fit == Fit::wrap && width() > 0) {
        const int needed = heightForWidth(width());
        // A new minimum makes the layout run again, which may resize this widget; stopping at an
        // unchanged height ends that round.
        if (minimumHeight() != needed)
            setMinimumHeight(needed);
    }
}

void KitText::paint(QPainter& p, const QSizeF& size) {
    p.setOpacity(m_opacity);
    p.setFont(font());
    p.setPen(m_colour);
    const QRectF box(QPointF(0, 0), size);
    const QFontMetricsF metrics(font());
    switch (m_fit) {
    case Fit::wrap:
        p.drawText(box, (m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap, m_text);
        break;
    case Fit::elideRight:
    case Fit::elideMiddle:
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(m_text, m_fit == Fit::elideMiddle ? Qt::ElideMiddle : Qt::ElideRight, size.width()));
        break;
    case Fit::oneLine:
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
        break;
    }
}

} // namespace nokto
