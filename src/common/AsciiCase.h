#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace nokto {

// `text` with its ASCII letters in lower case; other bytes (UTF-8 included) are kept as they are.
inline std::string asciiLowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace nokto
