#pragma once

#include <string_view>

namespace nokto {

// A colour of the film drawings: red, green and blue in 0…1 and an alpha.
struct FilmRgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    friend bool operator==(const FilmRgba&, const FilmRgba&) = default;
};

// The colour of a "#rrggbb" text with the given alpha. The text after the first character is read as a
// hexadecimal number; an empty or unreadable text gives black.
FilmRgba filmColor(std::string_view hex, double alpha = 1);

} // namespace nokto
