/*
 * Answers yes-or-no questions about an element's class names and title, and supplies the word
 * lists that some of them are asked with. The class tests go through anyClass, which lower-cases
 * each class before the comparison, so the words on the other side must already be lower-case: the
 * built-in arrays are written that way and wordList converts what it returns. The tests differ
 * mainly in how they match, by substring, whole name or prefix. sharesString stands apart and
 * compares both lists exactly as given.
 */
#include "video/FinderClassTests.h"

#include "common/SettingsTable.h"
#include "platform/Value.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nokto {

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

template <class Test>
bool anyClass(const std::vector<std::string>& classes, Test test) {
    // The test gets a lower-cased copy, never the original class. An element without classes gives
    // false.
    return std::any_of(classes.begin(), classes.end(), [&](const std::string& c) { return test(lowercased(c)); });
}

template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return contains(text, p); });
}

template <std::size_t N>
bool equalsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text == w; });
}

// The user's list under `setting` when it is an array of texts, else the built-in one; lower-cased.
std::vector<std::string> wordList(const Defaults& defaults, const StructuredSetting& setting,
                                  std::vector<std::string> fallback) {
    const Value stored = setting.read(defaults);
    std::vector<std::string> words;
    // A stored array replaces the built-in list entirely. Items that are not text are dropped, so
    // an empty array gives an empty list and nothing matches; the fallback serves only when the
    // stored value is no array.
    if (const Value::Array* list = stored.asArray()) {
        for (const Value& item : *list) {
            if (auto text = item.asString())
                words.push_back(lowercased(*text));
        }
        return words;
    }
    for (std::string& w : fallback)
        words.push_back(lowercased(w));
    return words;
}

} // namespace

std::string lowercased(std::string text) {
    for (char& c : text) {
        // Only the bytes A to Z change. The bytes of a multi-byte UTF-8 character lie outside that
        // range, so no character is broken.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Latin-1 capitals in UTF-8 (À to Þ, but not ×) have their small letter 0x20 further on.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // É is C3 89 and becomes C3 A9. The sign × (C3 97) is left out because 0x20 further on
        // lies ÷, and the range ends at 9E because 9F is ß, already a small letter.
        if (lead == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97)
            text[i + 1] = static_cast<char>(next + 0x20);
    }
    return text;
}

std::string foldedLowercase(const std::string& text) {
    // Lower-casing first means the table needs only the small letters.
    const std::string lower = lowercased(text);
    // The small Latin-1 letters with accents, from U+00E0, to the letter they are built on.
    static constexpr std::string_view plain = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string out;
    out.reserve(lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const auto lead = static_cast<unsigned char>(lower[i]);
        if (lead == 0xC3 && i + 1 < lower.size()) {
            const auto next = static_cast<unsigned char>(lower[i + 1]);
            // é is C3 A9, so index 9 of the table gives "e". The letter æ (A6) and the sign ÷ (B7)
            // have no single base letter and keep both bytes; their places in the table only hold
            // the index steady.
            if (next >= 0xA0 && next <= 0xBF && next != 0xA6 && next != 0xB7) {
                out.push_back(plain[next - 0xA0]);
                // Steps over the second byte, which would otherwise be copied as a stray half of a
                // character.
                ++i;
                continue;
            }
        }
        out.push_back(lower[i]);
    }
    return out;
}

bool hasChatOrToggleClass(const std::vector<std::string>& classes) {
    // The toggle's name holds no "chat", so it needs its own comparison, made on the whole name.
    return anyClass(classes, [](const std::string& c) { return contains(c, "chat") || c == "right-column__toggle-visibility"; });
}

bool hasChatClass(const std::vector<std::string>& classes) {
    return anyClass(classes, [](const std::string& c) { return contains(c, "chat"); });
}

bool hasRendererPlayerClass(const std::vector<std::string>& classes) {
    static constexpr std::array<std::string_view, 6> parts = {"videorendererplayer", "video-renderer-player",
                                                              "videoplayercontainer", "video-player-container",
                                                              "shorts-player", "shortsplayer"};
    return anyClass(classes, [](const std::string& c) { return containsAny(c, parts); });
}

bool hasVideoMatchClass(const std::vector<std::string>& classes, const std::vector<std::string>& words) {
    return anyClass(classes, [&](const std::string& c) {
        // Whole names only: "video" does not match "video-ads". The length limit applies to
        // classes alone; a shorter word can still match a role through sharesString.
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.size() >= 4 && c == w; });
    });
}

bool hasPlayerMatchPrefix(const std::vector<std::string>& classes, const std::vector<std::string>& prefixes) {
    return anyClass(classes, [&](const std::string& c) {
        // rfind with position 0 tries only the start of the class, which makes it a prefix test.
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return c.rfind(p, 0) == 0; });
    });
}

bool hasPlayerShellClass(const std::vector<std::string>& classes) {
    static constexpr std::array<std::string_view, 4> names = {"html5-video-player", "cinematic-container",
                                                              "ytd-shorts", "ytd-reel-video-renderer"};
    return anyClass(classes, [](const std::string& c) { return equalsAny(c, names); });
}

bool hasPointerEventsNone(const std::vector<std::string>& classes) {
    return anyClass(classes, [](const std::string& c) { return c == "pointer-events-none"; });
}

bool hasOverflowClip(const std::vector<std::string>& classes) {
    return anyClass(classes, [](const std::string& c) { return c == "overflow-hidden" || c == "overflow-clip"; });
}

bool sharesString(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

bool looksLikePlayer(const VideoFinder::Attrs& attrs) {
    const std::string title = lowercased(attrs.title);
    // The title alone is enough, whatever the classes say.
    if (contains(title, "video player") || contains(title, "embedded video"))
        return true;
    static constexpr std::array<std::string_view, 6> names = {"html5-video-player", "html5-video-container", "video-js",
                                                              "jwplayer", "plyr", "xgplayer"};
    static constexpr std::array<std::string_view, 6> parts = {"video-player", "video-container", "player-container",
                                                              "player-wrapper", "live-player", "shaka-video"};
    // Library names must be the whole class, so "plyr__controls" is not taken for the player
    // itself. The descriptive parts may stand anywhere, as in "my-video-player-box".
    return anyClass(attrs.classes, [](const std::string& c) { return equalsAny(c, names) || containsAny(c, parts); });
}

std::vector<std::string> videoMatchWords(const Defaults& defaults) {
    // Accessibility names and class names share one list because isVideoDescendant tests both
    // against it. "AXVideo" comes out as "axvideo", so roles must be lower-cased before they are
    // compared.
    return wordList(defaults, settings::videoMatch,
                    {"AXVideo", "video", "video playback", "xgplayer", "html5-main-video", "video-stream", "vjs-tech",
                     "jw-video"});
}

std::vector<std::string> playerMatchPrefixes(const Defaults& defaults) {
    // As prefixes these reach longer names too: "media-control" also takes "media-controls".
    return wordList(defaults, settings::playerMatch, {"media-control", "player-controls", "video-controls"});
}

} // namespace nokto
