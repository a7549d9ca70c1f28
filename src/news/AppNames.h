#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The built-in names of the messaging and agent apps the program knows; none for any other identifier.
std::optional<std::string> knownAppName(const std::string& bundleIdentifier);

// Whether the text can be an app's identifier as the desktop names apps: letters, digits, '.', '-' and '_'
// only, so it never reaches outside the folders it is looked up in.
bool isDesktopEntryId(const std::string& text);

// The Name of the desktop entry "<id>.desktop" in the first of `folders` that has one, localized for
// `language` ("es", "es_ES") when the entry carries it; none when no folder has the entry or it has no name.
std::optional<std::string> desktopEntryName(const std::string& id, const std::vector<std::string>& folders,
                                            const std::string& language);

// Readable names for app identifiers: the installed app's name, else the built-in table, else the identifier
// itself. Results are cached for the run. Callable from any thread.
class AppNames {
public:
    using InstalledName = std::function<std::optional<std::string>(const std::string& id)>;
    static constexpr std::size_t cacheLimit = 2048;

    explicit AppNames(InstalledName installed);

    std::string displayName(const std::string& bundleIdentifier);

private:
    InstalledName m_installed;
    std::mutex m_lock;
    std::map<std::string, std::string> m_cache;
};

} // namespace nokto
