/*
 * Parses hexadecimal colour texts into film colours.
 */
#include "films/FilmColor.h"

#include <charconv>
#include <cstdint>

namespace nokto {

FilmRgba filmColor(std::string_view hex, double alpha) {
    std::uint32_t v = 0;
    if (hex.size() > 1) {
        const std::string_view digits = hex.substr(1);
        std::uint32_t parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
        // The digits must be consumed to the end, so trailing characters or an overflow leave
        // black; "#ff8000" gives 1, about 0.502 and 0.
        if (error == std::errc() && end == digits.data() + digits.size())
            v = parsed;
    }
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, alpha};
}

} // namespace nokto
