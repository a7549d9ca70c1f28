#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>

#include <optional>
#include <vector>

class QPaintDevice;

namespace nokto {

// A few characters shaped once in one font, so that a text made only of them is set from the kept glyphs and
// not shaped again: a countdown's digits change every second. Kept only where the font sets each of them the
// same beside any other (no kerning, ligature or other glyph between them) and from one font of its own.
class KeptGlyphs {
public:
    KeptGlyphs(const QString& characters, const QFont& font, const QPaintDevice* device);

    const QFont& font() const { return m_font; }
    // Whether the characters could be kept at all.
    bool kept() const { return !m_glyphs.empty(); }

    // A text set left to right from x = 0, its line's top at y = 0.
    struct Line {
        QGlyphRun run;
        std::vector<double> edges; // where each character starts, and where the last ends
        double ascent = 0, descent = 0;
        // Down from the line's top, where any of the kept glyphs draws.
        double inkTop = 0, inkBottom = 0;
        double advance() const { return edges.back(); }
    };
    // None where the text is empty or holds a character not kept.
    std::optional<Line> set(const QString& text) const;

private:
    struct Glyph {
        quint32 index = 0;
        double advance = 0;
    };
    QFont m_font;
    QString m_characters;
    std::vector<Glyph> m_glyphs; // one for each of the characters, in their order
    QRawFont m_raw;
    double m_baseline = 0, m_ascent = 0, m_descent = 0, m_inkTop = 0, m_inkBottom = 0;
};

} // namespace nokto
