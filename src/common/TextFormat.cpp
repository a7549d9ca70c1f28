/*
 * Fills translated format strings and writes rectangles as log text. The filler walks the format
 * once from left to right and hands out the values in the order of the placeholders, whatever
 * their kind, so a translation cannot reorder them. Both rectangle conventions share one template
 * for each number form, and the public overloads only pick the type.
 */
#include "common/TextFormat.h"

#include "common/StatusLine.h"
#include "platform/Geometry.h"

#include <cstdio>

namespace nokto {

namespace {

std::string argumentText(const FormatArgument& argument) {
    if (const std::string* text = std::get_if<std::string>(&argument))
        return *text;
    return std::to_string(std::get<std::int64_t>(argument));
}

} // namespace

std::string formatText(std::string_view format, const std::vector<FormatArgument>& arguments) {
    std::string result;
    result.reserve(format.size() + 16);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            result += format[i++];
            continue;
        }
        std::string_view rest = format.substr(i);
        std::size_t length = 0;
        // Tested before the placeholders, so "%%d" gives "%d" and takes no value.
        if (rest.starts_with("%%")) {
            result += '%';
            i += 2;
            continue;
        }
        if (rest.starts_with("%@") || rest.starts_with("%d"))
            length = 2;
        else if (rest.starts_with("%lld"))
            length = 4;
        // Only the percent sign is consumed here; the characters after it go through the loop as
        // ordinary text.
        if (length == 0) {
            result += '%';
            ++i;
            continue;
        }
        // Running out of values is no error: "%@ of %d" with the single value 3 gives "3 of %d".
        // Surplus values are ignored.
        if (next < arguments.size())
            result += argumentText(arguments[next++]);
        else
            result += rest.substr(0, length);
        i += length;
    }
    return result;
}

namespace {

template <class Coordinates>
std::string anyRectText(const BasicRect<Coordinates>& rect) {
    return "(" + shortestDecimal(rect.x) + ", " + shortestDecimal(rect.y) + ", " + shortestDecimal(rect.width) + ", " +
           shortestDecimal(rect.height) + ")";
}

template <class Coordinates>
std::string anyRectTextOneDecimal(const BasicRect<Coordinates>& rect) {
    char text[128];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f, %.1f)", rect.x, rect.y, rect.width, rect.height);
    return text;
}

} // namespace

std::string rectText(const Rect& rect) { return anyRectText(rect); }
std::string rectText(const WindowRect& rect) { return anyRectText(rect); }

std::string rectTextOneDecimal(const Rect& rect) { return anyRectTextOneDecimal(rect); }
std::string rectTextOneDecimal(const WindowRect& rect) { return anyRectTextOneDecimal(rect); }

} // namespace nokto
