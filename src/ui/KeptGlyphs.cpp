/*
 * Shapes all ordered pairs of the given characters once, as a single line, and keeps one glyph
 * index and advance per character if its occurrences agree. Setting a text then only looks those
 * glyphs up and adds their advances, with no layout work. A failed check leaves the glyph list
 * empty, so kept() is false and set() returns nothing: callers need another way to draw such a
 * text.
 */
#include "ui/KeptGlyphs.h"

#include <QTextLayout>

namespace nokto {

namespace {

// Every character before every other, and each after itself: shaped in one go, a font that sets any pair of
// them otherwise than apart shows it there.
QString everyPair(const QString& characters) {
    // For "01" this gives "00011011": two characters for each of the n × n pairs.
    QString pairs;
    for (QChar a : characters)
        for (QChar b : characters)
            pairs += QString(a) + b;
    return pairs;
}

} // namespace

KeptGlyphs::KeptGlyphs(const QString& characters, const QFont& font, const QPaintDevice* device)
    : m_font(font), m_characters(characters) {
    const QString pairs = everyPair(characters);
    QTextLayout layout(pairs, font, device);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    // More than one run can mean that a second font filled in. A glyph count other than the text's
    // length would break the index that glyphs and characters share below.
    if (characters.isEmpty() || runs.size() != 1 || runs.front().glyphIndexes().size() != pairs.size())
        return;
    const QGlyphRun& run = runs.front();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Measured from one glyph's start to the next, not asked of the font, so kerning shows as a
    // differing advance.
    const auto advanceAt = [&](qsizetype i) {
        return (i + 1 < positions.size() ? positions[i + 1].x() : line.horizontalAdvance()) - positions[i].x();
    };
    std::vector<std::optional<Glyph>> glyphs(size_t(characters.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        std::optional<Glyph>& glyph = glyphs[size_t(characters.indexOf(pairs[i]))];
        const Glyph here{indexes[i], advanceAt(i)};
        // The first time seen is the glyph; any other time it must be the same, on the same baseline.
        if (!glyph)
            glyph = here;
        else if (glyph->index != here.index || glyph->advance != here.advance || positions[i].y() != positions[0].y())
            return;
    }
    m_raw = run.rawFont();
    m_baseline = positions[0].y();
    QRectF ink;
    for (const std::optional<Glyph>& glyph : glyphs) {
        m_glyphs.push_back(*glyph);
        ink |= m_raw.boundingRect(glyph->index);
    }
    // Glyph bounds are relative to the baseline, y growing downwards: a baseline at 12 with ink
    // from -9 to 0 gives 3 and 12.
    m_inkTop = m_baseline + ink.top();
    m_inkBottom = m_baseline + ink.bottom();
    m_ascent = line.ascent();
    m_descent = line.descent();
}

std::optional<KeptGlyphs::Line> KeptGlyphs::set(const QString& text) const {
    if (!kept() || text.isEmpty())
        return std::nullopt;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    Line line;
    line.edges.reserve(size_t(text.size()) + 1);
    double x = 0;
    for (QChar c : text) {
        const qsizetype which = m_characters.indexOf(c);
        if (which < 0)
            return std::nullopt;
        const Glyph& glyph = m_glyphs[size_t(which)];
        indexes.append(glyph.index);
        positions.append(QPointF(x, m_baseline));
        line.edges.push_back(x);
        x += glyph.advance;
    }
    // One edge more than there are characters: advances of 7, 7 and 5 give 0, 7, 14, 19.
    line.edges.push_back(x);
    line.run.setRawFont(m_raw);
    line.run.setGlyphIndexes(indexes);
    line.run.setPositions(positions);
    line.ascent = m_ascent;
    line.descent = m_descent;
    line.inkTop = m_inkTop;
    line.inkBottom = m_inkBottom;
    return line;
}

} // namespace nokto
