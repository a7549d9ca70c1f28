#pragma once

#include "platform/Drawing.h"

#include <string>
#include <vector>

namespace nokto {

class Panels;

// The items our small drawn panels (pills, picker cards) are made of.

// A colour from 0–255 channels.
constexpr Color rgb255(int r, int g, int b, double alpha = 1) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }
constexpr Color whiteWithAlpha(double alpha) { return {1, 1, 1, alpha}; }

DrawItem fillItem(const Rect& rect, Color color, double cornerRadius = 0);
DrawItem strokeItem(const Rect& rect, Color color, double lineWidth, double cornerRadius);
DrawItem textItem(const Rect& rect, const std::string& text, Color color, double fontSize, FontWeight weight,
                  TextAlignment alignment);

// The text as it fits the width: whole UTF-8 characters dropped from the end, with an ellipsis.
std::string truncatedTail(const Panels& panels, const std::string& text, double width, double fontSize,
                          FontWeight weight = FontWeight::semibold);

// The text broken at its spaces into lines that fit the width, as a label wraps it; a word wider than the
// width keeps a line of its own. No lines for an empty text.
std::vector<std::string> wrappedLines(const Panels& panels, const std::string& text, double width, double fontSize,
                                      FontWeight weight);

} // namespace nokto
