/*
 * Builds the fill, stroke and text items that panels are drawn from, and fits text to a width. The
 * stroke and text builders start from a fill item and change its kind, so a change to fillItem()
 * reaches all three. Both text functions measure through Panels, and must be given the font size
 * and weight the text is drawn with.
 */
#include "common/DrawItems.h"

#include "platform/Panels.h"

namespace nokto {

DrawItem fillItem(const Rect& rect, Color color, double cornerRadius) {
    DrawItem item;
    item.kind = DrawItem::Kind::fillRect;
    item.rect = rect;
    item.color = color;
    item.cornerRadius = cornerRadius;
    return item;
}

DrawItem strokeItem(const Rect& rect, Color color, double lineWidth, double cornerRadius) {
    DrawItem item = fillItem(rect, color, cornerRadius);
    item.kind = DrawItem::Kind::strokeRect;
    item.lineWidth = lineWidth;
    return item;
}

DrawItem textItem(const Rect& rect, const std::string& text, Color color, double fontSize, FontWeight weight,
                  TextAlignment alignment) {
    DrawItem item = fillItem(rect, color);
    item.kind = DrawItem::Kind::text;
    item.text = text;
    item.fontSize = fontSize;
    item.weight = weight;
    item.alignment = alignment;
    return item;
}

std::string truncatedTail(const Panels& panels, const std::string& text, double width, double fontSize,
                          FontWeight weight) {
    if (panels.textWidth(text, fontSize, weight) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty()) {
        do
            cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80))
            cut.pop_back(); // a lead byte left alone
        // The ellipsis is measured together with the text, because it takes up width itself.
        const std::string candidate = cut + "\u2026";
        if (panels.textWidth(candidate, fontSize, weight) <= width)
            return candidate;
    }
    // Returned even when the ellipsis alone is wider than `width`, so the result is not certain to
    // fit.
    return "\u2026";
}

std::vector<std::string> wrappedLines(const Panels& panels, const std::string& text, double width, double fontSize,
                                      FontWeight weight) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // After the last word this is one past the size, which ends the loop.
        start = end + 1;
        // Spaces at the start or in a row give empty words; skipping them leaves single spaces
        // between words.
        if (word.empty())
            continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        // An empty line takes the word unmeasured. Without that test, a too wide first word would
        // push an empty line into the result.
        if (line.empty() || panels.textWidth(longer, fontSize, weight) <= width) {
            line = longer;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    // The loop stores a line only when the next word does not fit, so the last one is still
    // waiting here.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace nokto
