/*
 * Splits a hook message into app and event, cleans both for display, and matches an app text
 * against a list of running apps. The text functions walk UTF-8 by code point through decodeAt,
 * which reports at least one byte, so their loops end even on malformed input. Parsing and
 * matching are separate steps: parseHookPayload yields the app text as named, and matchRunningApp
 * turns such a text into an identifier. Nothing is kept between calls.
 */
#include "status/HookPayload.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace nokto {

namespace {

// The tab is part of the prefix, so the bare word without it is treated as an ordinary event.
constexpr std::string_view hookPrefix = "__nokto_hook__\t";

// One code point of UTF-8 text and the bytes it takes; a malformed byte stands for itself.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;
};

// `at` must lie inside the text. For "é", bytes C3 A9, the lead gives length 2 and the bits 3, and
// the second byte adds 0x29: 3 * 64 + 41 = 0xE9.
CodePoint decodeAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A stray continuation byte, or a sequence that the end of the text cuts short, is taken as a
    // single byte, so nothing is read past the end.
    if (length == 0 || at + length > text.size())
        return {lead, 1};
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {lead, 1};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    return {value, length};
}

// Unicode's control (Cc) and format (Cf) characters.
bool isControlOrFormat(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C ||
           c == 0x6DD || c == 0x70F || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Marks that a reader sees as part of the character before them.
bool extendsPrevious(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The first `limit` characters as a reader counts them: marks stay with their base, a zero-width joiner
// joins its neighbours.
std::string firstCharacters(const std::string& text, std::size_t limit) {
    std::size_t count = 0;
    bool joinNext = false;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = decodeAt(text, at);
        const bool startsCharacter = !extendsPrevious(cp.value) && cp.value != 0x200D && !joinNext;
        joinNext = cp.value == 0x200D;
        // The cut falls where the next character would start, so marks stay with their base. With
        // limit 1, "e", U+0301 and "x" are cut before the "x", keeping 3 bytes.
        if (startsCharacter && ++count > limit)
            return text.substr(0, at);
        at += cp.length;
    }
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last) {
        const CodePoint cp = decodeAt(text, first);
        if (!isWhiteSpace(cp.value))
            break;
        first += cp.length;
    }
    while (last > first) {
        // Going backwards, the last byte may be the tail of a longer sequence, so the start is
        // found first. A no-break space, C2 A0, is then recognised and dropped whole.
        std::size_t start = last - 1;
        while (start > first && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!isWhiteSpace(decodeAt(text, start).value))
            break;
        last = start;
    }
    return text.substr(first, last - first);
}

// `piece` must not be empty: find would keep returning the same place with nothing to erase, and
// the loop would not end.
void eraseAll(std::string& text, const std::string& piece) {
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

// A name as typed and as listed compare alike: no direction marks, no ".app", no surrounding blanks.
std::string normalisedName(std::string name) {
    eraseAll(name, "\u200E");
    eraseAll(name, "\u200F");
    eraseAll(name, ".app");
    // Trimming comes after the erasing, because that can expose a blank: "Notes .app" becomes
    // "Notes " and then "notes".
    return asciiLowercase(trimmed(name));
}

} // namespace

// The fallback is returned as it is, neither cleaned nor cut to the limit.
std::optional<std::string> cleanHookField(const std::optional<std::string>& text,
                                          const std::optional<std::string>& fallback, std::size_t limit) {
    if (!text)
        return fallback;
    std::string collapsed;
    bool pendingBlank = false;
    for (std::size_t at = 0; at < text->size();) {
        const CodePoint cp = decodeAt(*text, at);
        if (isControlOrFormat(cp.value) || isWhiteSpace(cp.value)) {
            // A blank is only remembered here, and only once something was collected. It is
            // written when a visible character follows, so " a \t b " becomes "a b" with nothing
            // at either end.
            pendingBlank = !collapsed.empty();
        } else {
            if (pendingBlank)
                collapsed += ' ';
            pendingBlank = false;
            collapsed.append(*text, at, cp.length);
        }
        at += cp.length;
    }
    if (collapsed.empty())
        return fallback;
    return firstCharacters(collapsed, limit);
}

// "__nokto_hook__", tab, "Mail", tab, "done" gives the app "Mail" and the event "done". A missing
// payload counts as empty text and yields both defaults.
HookPayload parseHookPayload(const std::optional<std::string>& payload, const std::optional<std::string>& defaultApp,
                             const std::string& defaultEvent) {
    const std::string text = payload.value_or("");
    // Dereferencing the result is valid because the event's fallback is a plain string:
    // cleanHookField returns none only when its fallback is none.
    if (text.rfind(hookPrefix, 0) != 0)
        return {defaultApp, *cleanHookField(text, defaultEvent, 64)};
    const std::string rest = text.substr(hookPrefix.size());
    const std::size_t tab = rest.find('\t');
    // Without a second tab, `tab` is npos and substr takes the whole remainder as the app, leaving
    // the event to its default. Further tabs stay in the event text and become blanks.
    const std::string appText = rest.substr(0, tab);
    const std::string eventText = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
    std::optional<std::string> app = cleanHookField(appText, std::string(), 128);
    if (!app || app->empty())
        app = defaultApp;
    return {app, *cleanHookField(eventText, defaultEvent, 64)};
}

// Identifiers are tried across the whole list before names, so an app's name cannot win over
// another app's identifier. A match returns the identifier as listed, not as typed.
std::optional<std::string> matchRunningApp(const std::optional<std::string>& candidate,
                                           const std::vector<HookAppCandidate>& apps) {
    if (!candidate)
        return std::nullopt;
    const std::string text = trimmed(*candidate);
    if (text.empty())
        return std::nullopt;
    for (const HookAppCandidate& app : apps)
        if (app.bundleId && asciiLowercase(*app.bundleId) == asciiLowercase(text))
            return app.bundleId;
    const std::string name = normalisedName(text);
    for (const HookAppCandidate& app : apps)
        if (app.name && normalisedName(*app.name) == name) {
            // A name match without an identifier ends the search; only the dot test below can
            // still give a result.
            if (!app.bundleId)
                break;
            return app.bundleId;
        }
    if (text.find('.') != std::string::npos)
        return text;
    return std::nullopt;
}

} // namespace nokto
