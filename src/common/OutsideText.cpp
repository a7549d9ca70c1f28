#include "common/OutsideText.h"

#include "common/Log.h"

namespace nokto {

namespace {

// Enough to recognise what sent it, short enough for one line.
constexpr std::size_t shownBytes = 40;

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t cutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

} // namespace

std::string outsideTextSummary(std::string_view text, std::size_t bytes) {
    const std::size_t shown = cutAtCharacter(text, shownBytes);
    return std::to_string(bytes) + " bytes, beginning \"" + escapeLogMessage(text.substr(0, shown)) + "\"" +
           (shown < bytes ? "…" : "");
}

} // namespace nokto
