#pragma once

#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QFont;
class QPaintDevice;
class QPainter;

namespace nokto {

// A text laid out in one line as the painter lays out a text centred and word-wrapped in a box, so that it is
// shaped once for its measure and its drawing: a countdown's title changes every second.
class CentredTextLine {
public:
    // None where the text takes more than a line of the box's width, is taller than the box, or holds what the
    // painter's text drawing treats on its own (line breaks, tabs): that is left to the painter.
    static std::shared_ptr<const CentredTextLine> layOut(const QString& text, const QFont& font, QSizeF box,
                                                         const QPaintDevice* device, Qt::LayoutDirection direction);

    // How far the line advances, in points.
    double advance() const;
    // Draws the line centred in `box` with the painter's pen: the pixels of the painter's own centred text.
    void draw(QPainter& p, const QRectF& box) const;

    CentredTextLine(const QString& text, const QFont& font, const QPaintDevice* device);

private:
    QTextLayout m_layout;
};

} // namespace nokto
