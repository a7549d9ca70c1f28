// The Keep and Vanish marks' texts and identities.
#include "modes/CustomMark.h"

#include "common/RandomUuid.h"

#include <cctype>

namespace nokto {

// Any value other than keep gives "vanish".
std::string_view actionText(CustomAction action) { return action == CustomAction::keep ? "keep" : "vanish"; }

// The match is exact and case-sensitive, so "Keep" gives none.
std::optional<CustomAction> actionFromText(std::string_view text) {
    if (text == "keep")
        return CustomAction::keep;
    if (text == "vanish")
        return CustomAction::vanish;
    return std::nullopt;
}

std::string newMarkID() { return randomUuid(); }

std::optional<std::string> normalizedUUID(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash is required at the four fixed places and a hexadecimal digit elsewhere. The cast
        // matters because the character functions are undefined for negative char values.
        if (dash ? out[i] != '-' : !std::isxdigit(static_cast<unsigned char>(out[i])))
            return std::nullopt;
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
    }
    return out;
}

} // namespace nokto
