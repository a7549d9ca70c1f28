/*
 * Composes the explanation from up to three sentences, in Spanish or English.
 */
#include "settings/KeepLitText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace nokto {

namespace {

// Case is ignored, so "ES-mx" counts too; the cast keeps `tolower` defined for bytes that are
// negative as a char.
bool isSpanish(const std::string& language) {
    return language.size() >= 2 && std::tolower(static_cast<unsigned char>(language[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(language[1])) == 's';
}

} // namespace

bool isKeepLitStop(std::int64_t minutes) {
    static constexpr std::array<std::int64_t, 5> stops = {30, 60, 120, 240, -1};
    return std::find(stops.begin(), stops.end(), minutes) != stops.end();
}

std::string keepLitText(std::int64_t minutes, const std::string& endTime, const std::string& language) {
    const bool spanish = isSpanish(language);
    std::string text = spanish ? "Luego las ventanas iluminadas también se oscurecen."
                               : "Then the lit windows go dark too.";
    // 45 gives all three sentences, 60 skips the "Now" one because it is a stop, and -1 leaves
    // just the first.
    if (!isKeepLitStop(minutes))
        text += (spanish ? " Ahora " : " Now ") + std::to_string(minutes) + (spanish ? " minutos." : " minutes.");
    if (minutes >= 1)
        text += (spanish ? " Si te alejas ahora, será a las " : " Step away now and that's at ") + endTime + ".";
    return text;
}

} // namespace nokto
