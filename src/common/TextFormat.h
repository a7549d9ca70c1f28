#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Geometry.h"

namespace nokto {

// One value for a placeholder of a translated format string.
using FormatArgument = std::variant<std::string, std::int64_t>;

// Fills a format string that may come from the translation table: "%@" takes the next value as text,
// "%d" and "%lld" the next value as a whole number, "%%" is a percent sign. Translated formats are data,
// so nothing is handed to printf: any other "%" is copied as it stands, a placeholder without a value
// stays as written, and a value of the other kind is written in its own form.
std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments);

// A rectangle as log lines write it, "(x, y, width, height)": each number in its shortest exact form with at
// least one fraction digit, as `shortestDecimal` writes it: "(0.0, 25.0, 1512.0, 982.5)".
std::string rectText(const Rect& rect);
std::string rectText(const WindowRect& rect);

// A rectangle with each number rounded to one fraction digit, the form of the lighting log lines:
// "(0.0, 25.0, 1512.0, 982.5)".
std::string rectTextOneDecimal(const Rect& rect);
std::string rectTextOneDecimal(const WindowRect& rect);

} // namespace nokto
