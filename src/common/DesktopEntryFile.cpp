/*
 * Reads the main group of a desktop entry into a map and looks up values in it by language.
 * Localized keys such as "Name[es]" are stored as written, so the look-up builds the same
 * spellings and tries them in turn.
 */
#include "common/DesktopEntryFile.h"

#include <vector>

namespace nokto {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The keys to try for a language, most specific first.
std::vector<std::string> localizedKeys(const std::string& key, const std::string& language) {
    std::vector<std::string> keys;
    // Cuts off encoding and modifier: "es_ES.UTF-8" becomes "es_ES", which gives "key[es_ES]",
    // "key[es]" and "key". An empty, "C" or "POSIX" locale leaves only the plain key.
    const std::string locale = language.substr(0, language.find_first_of(".@"));
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        keys.push_back(key + "[" + locale + "]");
        if (const auto underscore = locale.find('_'); underscore != std::string::npos)
            keys.push_back(key + "[" + locale.substr(0, underscore) + "]");
    }
    keys.push_back(key);
    return keys;
}

} // namespace

std::map<std::string, std::string> readDesktopEntryGroup(std::istream& in) {
    std::map<std::string, std::string> group;
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Any other header ends the main group, so its keys are skipped until the exact header
            // returns.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        // The test for '=' comes before front(), which must not be called on an empty line.
        if (!inMainGroup || equals == std::string::npos || line.front() == '#')
            continue;
        // Splitting at the first '=' keeps later ones in the value: "Exec=env A=1 app" gives "env
        // A=1 app". emplace leaves an earlier value of the same key in place.
        group.emplace(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    return group;
}

std::optional<std::string> localizedEntryValue(const std::map<std::string, std::string>& group,
                                               const std::string& key, const std::string& language) {
    for (const std::string& candidate : localizedKeys(key, language))
        if (auto it = group.find(candidate); it != group.end() && !trimmed(it->second).empty())
            return it->second;
    return std::nullopt;
}

} // namespace nokto
