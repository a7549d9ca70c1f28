// User-given screen names. Names are cleaned before they are stored so that a name never carries control
// or direction-changing characters into the settings window or the log.
#include "scene/ScreenNames.h"

#include "common/SettingsTable.h"

#include <algorithm>
#include <cstdint>

namespace nokto {

namespace {

// Decodes UTF-8; a malformed byte becomes U+FFFD.
std::u32string decode(const std::string& text) {
    std::u32string out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = byte(i);
        // The top bits of the first byte tell how many continuation bytes follow: 0xC3 >> 5 is
        // 0x6, so one. A stray continuation byte or a byte from 0xF8 up matches no pattern and
        // gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            // The length test comes first, so a sequence cut off by the end of the text never
            // reads past it.
            if (i + std::size_t(k) >= text.size() || (byte(i + std::size_t(k)) >> 6) != 0x2)
                ok = false;
            else
                c = (c << 6) | (byte(i + std::size_t(k)) & 0x3F);
        }
        // The smallest value that needs this many bytes. An overlong form is refused: 0xC0 0x80
        // decodes to 0, which is below 0x80.
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : extra == 3 ? 0x10000 : 0;
        if (!ok || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Only the first byte is skipped, so the bytes behind it are decoded afresh. A cut-off
            // 0xE2 0x82 at the end therefore gives two U+FFFD, and a good character after a bad
            // byte survives.
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// Does not check its input: decode has already replaced surrogates and values above 0x10FFFF.
// U+00E9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Control (Cc) and format (Cf) characters.
bool isControl(char32_t c) {
    // Tab and line breaks fall under the first range, so cleanName removes them instead of turning
    // them into spaces: "a", tab, "b" becomes "ab".
    return c < 0x20 || in(c, 0x7F, 0x9F) || c == 0xAD || in(c, 0x600, 0x605) || c == 0x61C || c == 0x6DD ||
           c == 0x70F || c == 0x180E || in(c, 0x200B, 0x200F) || in(c, 0x202A, 0x202E) || in(c, 0x2060, 0x2064) ||
           in(c, 0x2066, 0x206F) || c == 0xFEFF || in(c, 0xFFF9, 0xFFFB) || c == 0x110BD || in(c, 0x1BCA0, 0x1BCA3) ||
           in(c, 0x1D173, 0x1D17A) || c == 0xE0001 || in(c, 0xE0020, 0xE007F);
}

// After isControl has run, 0x09 to 0x0D and 0x85 are already gone; what is left to trim are the
// space characters and the separators U+2028 and U+2029.
bool isWhiteSpaceOrNewline(char32_t c) {
    return c == 0x20 || in(c, 0x09, 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || in(c, 0x2000, 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that continue the user-perceived character before them: combining marks, joiners, variation
// selectors and emoji modifiers.
bool extendsCluster(char32_t c) {
    return in(c, 0x300, 0x36F) || in(c, 0x483, 0x489) || in(c, 0x591, 0x5BD) || in(c, 0x610, 0x61A) ||
           in(c, 0x64B, 0x65F) || in(c, 0x900, 0x903) || in(c, 0x93A, 0x94F) || in(c, 0x1AB0, 0x1AFF) ||
           in(c, 0x1DC0, 0x1DFF) || in(c, 0x20D0, 0x20FF) || c == 0x200C || c == 0x200D || in(c, 0xFE00, 0xFE0F) ||
           in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0100, 0xE01EF);
}

bool isRegionalIndicator(char32_t c) { return in(c, 0x1F1E6, 0x1F1FF); }

// The first `limit` user-perceived characters.
std::u32string prefixOfClusters(const std::u32string& text, std::size_t limit) {
    std::size_t clusters = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i + 1;
        // Two regional indicators form one flag. They are paired from the left, so four in a row
        // count as two characters and a fifth stands alone.
        if (isRegionalIndicator(text[i]) && end < text.size() && isRegionalIndicator(text[end]))
            ++end;
        // The character right after a joiner belongs to the same cluster, whatever it is.
        while (end < text.size() && (extendsCluster(text[end]) || text[end - 1] == 0x200D))
            ++end;
        // The cut falls at the start of the first cluster beyond the limit, so no cluster is
        // split, and a text with exactly `limit` clusters is returned whole.
        if (++clusters > limit)
            return text.substr(0, i);
        i = end;
    }
    return text;
}

} // namespace

std::string ScreenNames::cleanName(const std::string& name) {
    std::u32string text = decode(name);
    // Must run before the trimming: a space behind an invisible character at the start would
    // otherwise not be seen as leading.
    std::erase_if(text, isControl);
    std::size_t first = 0;
    while (first < text.size() && isWhiteSpaceOrNewline(text[first]))
        ++first;
    std::size_t last = text.size();
    // Stopping at `first` keeps the length below from going negative; a name of nothing but white
    // space becomes empty, which setName takes as a removal.
    while (last > first && isWhiteSpaceOrNewline(text[last - 1]))
        --last;
    return encode(prefixOfClusters(text.substr(first, last - first), maxNameLength));
}

ScreenNames::ScreenNames(Defaults& defaults) : m_defaults(defaults) {
    const Value stored = settings::displayAliases.read(m_defaults);
    if (const Value::Object* object = stored.asObject()) {
        // Filled on the side and moved over only when every value was a text, so the early return
        // leaves m_aliases empty instead of half read. The texts are taken as stored, without
        // cleanName.
        std::map<std::string, std::string> read;
        for (const auto& [key, value] : *object) {
            const std::string* text = value.stringPtr();
            if (!text)
                return; // one wrong value discards the whole map for this run
            read[key] = *text;
        }
        m_aliases = std::move(read);
    }
}

void ScreenNames::setName(const std::string& name, const std::string& key) {
    // Without a key nothing is written and no one is told.
    if (key.empty())
        return;
    const std::string cleaned = cleanName(name);
    if (cleaned.empty())
        m_aliases.erase(key);
    else
        m_aliases[key] = cleaned;
    Value::Object object;
    for (const auto& [k, v] : m_aliases)
        object[k] = v;
    settings::displayAliases.write(m_defaults, object);
    // Called last, when m_aliases already holds the new state. It is also called when the name
    // equals the old one, since nothing compares them.
    if (m_onChange)
        m_onChange();
}

std::string ScreenNames::displayName(const DisplayIdentity& screen, const std::vector<DisplayIdentity>& screens) const {
    const auto shown = [&](const DisplayIdentity& x) {
        auto it = m_aliases.find(x.id);
        return it != m_aliases.end() ? it->second : x.name;
    };
    // Built from the names as shown, aliases included, so an alias that equals another screen's
    // own name gets numbered too.
    std::vector<DisplayIdentity> list;
    list.reserve(screens.size());
    for (const DisplayIdentity& x : screens)
        list.push_back({x.id, shown(x)});
    return disambiguatedName(shown(screen), screen.id, list);
}

std::string ScreenNames::disambiguatedName(const std::string& name, const std::string& key,
                                           const std::vector<DisplayIdentity>& shown) const {
    std::vector<std::string> same;
    for (const DisplayIdentity& x : shown)
        if (x.name == name)
            same.push_back(x.id);
    if (same.size() < 2)
        return name;
    // Numbers follow the sorted ids, not the order of the list, so they stay put when the screens
    // are listed differently. With ids "b" and "a" both shown as "Desk", "a" is "Desk (1)" and "b"
    // is "Desk (2)".
    std::sort(same.begin(), same.end());
    auto it = std::find(same.begin(), same.end(), key);
    // A key that is not among the screens of that name has no place to number, so the name stays
    // plain.
    if (it == same.end())
        return name;
    return name + " (" + std::to_string(it - same.begin() + 1) + ")";
}

} // namespace nokto
