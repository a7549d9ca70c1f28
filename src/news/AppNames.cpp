// App names: the built-in table, the installed desktop entries and the run-long cache over both.
#include "news/AppNames.h"

#include "common/DesktopEntryFile.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace nokto {

namespace {

// Direction marks and the ".app" of another system's bundle names never belong in a name shown here.
std::string cleanedName(std::string name) {
    // Each search resumes at the spot just erased, where the rest of the text has closed up, so
    // repeated marks go too: "Notes.app.app" loses the one at 5, then the next at 5, leaving
    // "Notes".
    for (const std::string mark : {"\u200e", "\u200f", ".app"})
        for (auto at = name.find(mark); at != std::string::npos; at = name.find(mark, at))
            name.erase(at, mark.size());
    // Trimming comes after the marks are gone because removing one can bare a space: "Notes .app"
    // becomes "Notes " and only then "Notes". A name of nothing but blanks comes back empty.
    const auto first = name.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    const auto last = name.find_last_not_of(" \t\r\n\v\f");
    return name.substr(first, last - first + 1);
}

// A name that cleans down to nothing counts as no name, so the caller can fall back instead of
// showing a blank.
std::optional<std::string> readEntryName(std::ifstream& in, const std::string& language) {
    const auto name = localizedEntryValue(readDesktopEntryGroup(in), "Name", language);
    if (!name)
        return std::nullopt;
    std::string cleaned = cleanedName(*name);
    return cleaned.empty() ? std::nullopt : std::optional(cleaned);
}

} // namespace

// Compares the whole identifier, case included. The table is built on the first call, and that
// initialization is safe when several threads arrive at once.
std::optional<std::string> knownAppName(const std::string& bundleIdentifier) {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"net.whatsapp.WhatsApp", "WhatsApp"},
        {"desktop.WhatsApp", "WhatsApp"},
        {"com.apple.MobileSMS", "Messages"},
        {"com.tdesktop.Telegram", "Telegram"},
        {"ru.keepcoder.Telegram", "Telegram"},
        {"org.telegram.desktop", "Telegram"},
        {"com.hnc.Discord", "Discord"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        // The same apps as this desktop's packages and Flatpaks name them.
        {"com.github.eneshecan.WhatsAppForLinux", "WhatsApp"},
        {"io.github.mimbrero.WhatsAppDesktop", "WhatsApp"},
        {"telegram-desktop", "Telegram"},
        {"com.discordapp.Discord", "Discord"},
        {"discord", "Discord"},
        {"com.slack.Slack", "Slack"},
        {"slack", "Slack"},
        {"org.whispersystems.signal-desktop", "Signal"},
        {"com.apple.mail", "Mail"},
        {"com.tencent.xinWeChat", "WeChat"},
        {"com.anthropic.claudefordesktop", "Claude"},
        {"com.openai.codex", "ChatGPT"},
        {"com.openai.chat", "ChatGPT"},
        {"com.google.antigravity", "Antigravity"},
        {"com.todesktop.230313mzl4w4u92", "Cursor"},
        {"com.apple.Safari.WebApp.A082848C-5014-4033-8479-E197F9539155", "Gemini"},
        {"com.apple.Safari.WebApp.3DC20B0A-0603-485D-9326-CF7FEC0DF254", "Grok"},
    };
    for (const auto& [id, name] : table)
        if (id == bundleIdentifier)
            return name;
    return std::nullopt;
}

// The explicit ASCII ranges keep the result independent of the locale and refuse every byte of a
// multi-byte UTF-8 character. With no slash allowed and no leading dot, neither a path nor ".."
// passes.
bool isDesktopEntryId(const std::string& text) {
    if (text.empty() || text.size() > 255 || text.front() == '.')
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

std::optional<std::string> desktopEntryName(const std::string& id, const std::vector<std::string>& folders,
                                            const std::string& language) {
    if (!isDesktopEntryId(id))
        return std::nullopt;
    for (const std::string& folder : folders) {
        std::ifstream in(folder + "/" + id + ".desktop");
        // The first folder whose file opens decides. If that entry has no usable name, later
        // folders are not tried.
        if (in)
            return readEntryName(in, language);
    }
    return std::nullopt;
}

AppNames::AppNames(InstalledName installed) : m_installed(std::move(installed)) {}

// The lock covers only the lookup and the store, not the m_installed call between them, so a slow
// lookup does not hold up other threads. Two threads may therefore work out the same name at once;
// emplace keeps the first one stored.
std::string AppNames::displayName(const std::string& bundleIdentifier) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (auto it = m_cache.find(bundleIdentifier); it != m_cache.end())
            return it->second;
    }
    std::optional<std::string> name = m_installed ? m_installed(bundleIdentifier) : std::nullopt;
    if (name)
        name = cleanedName(*name);
    // An identifier "slack" without an installed name becomes "Slack" from the table; one the
    // table lacks is shown as it is. These fallbacks are cached like installed names.
    if (!name || name->empty())
        name = knownAppName(bundleIdentifier).value_or(bundleIdentifier);
    std::lock_guard<std::mutex> hold(m_lock);
    // Clearing before the insert keeps the map at cacheLimit entries or fewer: with 2048 held, the
    // next new name starts it over with one.
    if (m_cache.size() >= cacheLimit)
        m_cache.clear(); // the cache may drop what it holds; names are read again on the next ask
    m_cache.emplace(bundleIdentifier, *name);
    return *name;
}

} // namespace nokto
