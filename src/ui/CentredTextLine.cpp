#include "ui/CentredTextLine.h"

#include <QTextOption>

#include <algorithm>

namespace nokto {

namespace {

// The line's height as the painter centres it: not rounded up to a whole point, as the line's own height is.
double height(const QTextLine& line) { return line.ascent() + line.descent(); }

} // namespace

CentredTextLine::CentredTextLine(const QString& text, const QFont& font, const QPaintDevice* device,
                                 Vertically vertically)
    : m_layout(text, font, device), m_vertically(vertically) {}

std::shared_ptr<const CentredTextLine> CentredTextLine::layOut(const QString& text, const QFont& font, QSizeF box,
                                                               const QPaintDevice* device,
                                                               Qt::LayoutDirection direction,
                                                               Vertically vertically) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (text.isEmpty() || !plain)
        return nullptr;
    auto laid = std::make_shared<CentredTextLine>(text, font, device, vertically);
    QTextLayout& layout = laid->m_layout;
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
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine || line.naturalTextWidth() > box.width() || height(line) > box.height())
        return nullptr;
    return laid;
}

double CentredTextLine::advance() const { return m_layout.lineAt(0).horizontalAdvance(); }

std::optional<std::pair<double, double>> CentredTextLine::changedSpan(const CentredTextLine& before,
                                                                       double width) const {
    const QString &now = m_layout.text(), &was = before.m_layout.text();
    // Characters that shape on their own: no ligature or joining makes a neighbour's glyph change with them.
    const auto simple = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() < 0x80 && (c.isDigit() || c.isPunct() || c.isSpace());
        });
    };
    if (now.size() != was.size() || !(m_layout.font() == before.m_layout.font()) || !simple(now) || !simple(was))
        return std::nullopt;
    const QTextLine a = m_layout.lineAt(0), b = before.m_layout.lineAt(0);
    const double startA = (width - a.horizontalAdvance()) / 2, startB = (width - b.horizontalAdvance()) / 2;
    double from = width, to = 0;
    for (int i = 0; i < now.size(); ++i) {
        const double leftA = startA + a.cursorToX(i), rightA = startA + a.cursorToX(i + 1);
        const double leftB = startB + b.cursorToX(i), rightB = startB + b.cursorToX(i + 1);
        if (now[i] == was[i] && leftA == leftB && rightA == rightB)
            continue;
        from = std::min({from, leftA, leftB});
        to = std::max({to, rightA, rightB});
    }
    if (from > to)
        return std::pair(0.0, 0.0);
    return std::pair(from, to);
}

void CentredTextLine::draw(QPainter& p, const QRectF& box) const {
    const QTextLine line = m_layout.lineAt(0);
    line.draw(&p, QPointF(box.x() + (box.width() - line.horizontalAdvance()) / 2,
                          box.y() + (m_vertically == Vertically::top ? 0 : (box.height() - height(line)) / 2)));
}

} // namespace nokto
