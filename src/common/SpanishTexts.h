#pragma once

#include <span>
#include <string_view>

namespace nokto {

// One row of the fixed English-to-Spanish table.
struct TextPair {
    std::string_view english;
    std::string_view spanish;
};

// Every row, in table order. The dictionary of `localized` is built from it once.
std::span<const TextPair> spanishTextPairs();

} // namespace nokto
