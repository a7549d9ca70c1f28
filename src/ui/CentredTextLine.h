#pragma once

#include "ui/KeptGlyphs.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <utility>

class QPaintDevice;
class QPainter;

namespace nokto {

// A text laid out in one line as the painter lays out a text centred across a box and word-wrapped, so that it
// is shaped once for its measure and its drawing: a countdown's title changes every second.
class CentredTextLine {
public:
    // Down the box: in its middle or at its top.
    enum class Vertically { centred, top };

    // None where the text takes more than a line of the box's width, is taller than the box, or holds what the
    // painter's text drawing treats on its own (line breaks, tabs): that is left to the painter. A text made
    // only of characters `kept` holds in its font, left to right, is set from those glyphs without shaping.
    static std::shared_ptr<const CentredTextLine> layOut(const QString& text, const QFont& font, QSizeF box,
                                                         const QPaintDevice* device, Qt::LayoutDirection direction,
                                                         Vertically vertically, const KeptGlyphs* kept = nullptr);

    // How far the line advances, in points.
    double advance() const;
    // Across a box `width` points wide, the span (from, to) of the characters where this line differs from
    // `before`, where every other character stands where it stood and both are digits and signs (a countdown's
    // seconds): only there does a redraw change anything. None where more may have changed.
    std::optional<std::pair<double, double>> changedSpan(const CentredTextLine& before, double width) const;
    // Down `box`, where the line drawn in it shows ink: known of a line set from kept glyphs only.
    std::optional<std::pair<double, double>> inkRows(const QRectF& box) const;
    // Draws the line in `box` with the painter's pen: the pixels of the painter's own text aligned so.
    void draw(QPainter& p, const QRectF& box) const;

    CentredTextLine(const QString& text, const QFont& font, Vertically vertically);

private:
    // Where the cursor before character `i` stands, from the line's start.
    double edge(int i) const;
    double height() const;
    // Where the line is drawn in `box`: its start and its top.
    QPointF origin(const QRectF& box) const;

    QString m_text;
    QFont m_font;
    Vertically m_vertically;
    // Shaped, or set from kept glyphs.
    std::optional<QTextLayout> m_layout;
    std::optional<KeptGlyphs::Line> m_glyphs;
};

} // namespace nokto
