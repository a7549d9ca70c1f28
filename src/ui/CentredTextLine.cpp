/*
 * Lays a text out as one line, from kept glyphs or through a QTextLayout, then measures and draws
 * it from that one result. `layOut` is the way in: it returns null unless the line fits the box,
 * and otherwise leaves exactly one of `m_glyphs` and `m_layout` filled. `advance`, `height` and
 * `edge` hide which one it is from the centring and comparing code. The constructor fills neither,
 * so a line built directly cannot be measured or drawn.
 */
#include "ui/CentredTextLine.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace nokto {

CentredTextLine::CentredTextLine(const QString& text, const QFont& font, Vertically vertically)
    : m_text(text), m_font(font), m_vertically(vertically) {}

std::shared_ptr<const CentredTextLine> CentredTextLine::layOut(const QString& text, const QFont& font, QSizeF box,
                                                               const QPaintDevice* device,
                                                               Qt::LayoutDirection direction,
                                                               Vertically vertically, const KeptGlyphs* kept) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (text.isEmpty() || !plain)
        return nullptr;
    auto laid = std::make_shared<CentredTextLine>(text, font, vertically);
    // An empty result from `set` is no failure: the text is then shaped by the layout below.
    if (kept && direction == Qt::LeftToRight && kept->font() == font)
        laid->m_glyphs = kept->set(text);
    if (!laid->m_glyphs) {
        QTextLayout& layout = laid->m_layout.emplace(text, font, device);
        // As the painter sets it up: aligned by the drawing, not the layout, and wrapped at the box's width.
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, 0));
        // A second valid line means that the text wrapped. A single word too wide for the box
        // cannot wrap at a word boundary, so the natural width is tested as well.
        const bool oneLine = !layout.createLine().isValid();
        layout.endLayout();
        if (!oneLine || line.naturalTextWidth() > box.width())
            return nullptr;
    }
    // The shaped path has tested its width already; kept glyphs skipped that test, so theirs is
    // made here. The height test serves both.
    if ((laid->m_glyphs && laid->advance() > box.width()) || laid->height() > box.height())
        return nullptr;
    return laid;
}

double CentredTextLine::advance() const {
    return m_glyphs ? m_glyphs->advance() : m_layout->lineAt(0).horizontalAdvance();
}

// The line's height as the painter centres it: not rounded up to a whole point, as the line's own height is.
double CentredTextLine::height() const {
    if (m_glyphs)
        return m_glyphs->ascent + m_glyphs->descent;
    const QTextLine line = m_layout->lineAt(0);
    return line.ascent() + line.descent();
}

// `i` may equal the text's length, which gives the end of the last character, so the kept edges
// need one entry more than there are characters.
double CentredTextLine::edge(int i) const {
    return m_glyphs ? m_glyphs->edges[size_t(i)] : m_layout->lineAt(0).cursorToX(i);
}

std::optional<std::pair<double, double>> CentredTextLine::changedSpan(const CentredTextLine& before,
                                                                       double width) const {
    const QString &now = m_text, &was = before.m_text;
    // Characters that shape on their own: no ligature or joining makes a neighbour's glyph change with them.
    const auto simple = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() < 0x80 && (c.isDigit() || c.isPunct() || c.isSpace());
        });
    };
    if (now.size() != was.size() || !(m_font == before.m_font) || !simple(now) || !simple(was))
        return std::nullopt;
    // Both lines are centred, so a new advance moves every character: in a box 100 wide, advances
    // of 40 and 42 start at 30 and 29, and the span becomes 29 to 71.
    const double startA = (width - advance()) / 2, startB = (width - before.advance()) / 2;
    double from = width, to = 0;
    for (int i = 0; i < now.size(); ++i) {
        const double leftA = startA + edge(i), rightA = startA + edge(i + 1);
        const double leftB = startB + before.edge(i), rightB = startB + before.edge(i + 1);
        if (now[i] == was[i] && leftA == leftB && rightA == rightB)
            continue;
        from = std::min({from, leftA, leftB});
        to = std::max({to, rightA, rightB});
    }
    // The bounds began inverted and stay so when no character differed. That is an empty span,
    // unlike nullopt, which tells the caller that the change is not known.
    if (from > to)
        return std::pair(0.0, 0.0);
    return std::pair(from, to);
}

QPointF CentredTextLine::origin(const QRectF& box) const {
    // Nothing is clamped: a box narrower than the one given to `layOut` puts the start to the left
    // of it.
    return {box.x() + (box.width() - advance()) / 2,
            box.y() + (m_vertically == Vertically::top ? 0 : (box.height() - height()) / 2)};
}

std::optional<std::pair<double, double>> CentredTextLine::inkRows(const QRectF& box) const {
    if (!m_glyphs)
        return std::nullopt;
    const double top = origin(box).y();
    return std::pair(top + m_glyphs->inkTop, top + m_glyphs->inkBottom);
}

void CentredTextLine::draw(QPainter& p, const QRectF& box) const {
    const QPointF at = origin(box);
    if (m_glyphs)
        p.drawGlyphRun(at, m_glyphs->run);
    else
        m_layout->lineAt(0).draw(&p, at);
}

} // namespace nokto
