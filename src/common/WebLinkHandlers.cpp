/*
 * Finds the installed applications that can open https links by reading their desktop entries. The
 * folder list is built from the environment in order of precedence, and the scan relies on that
 * order, because the first folder to supply an identifier settles it for the later ones. Folders
 * and files that cannot be read are passed over, so the result may be empty but a failed lookup is
 * not reported.
 */
#include "common/WebLinkHandlers.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

namespace nokto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view webLinkType = "x-scheme-handler/https";
// A desktop entry is a few kilobytes; anything far larger is not one and is not read.
constexpr std::uintmax_t maxEntrySize = 1 << 20;

// Carriage returns count as blanks, so entries with Windows line ends read the same.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Whether the entry's main group declares an application that opens web links and is not hidden.
bool opensWebLinks(const fs::path& file) {
    std::ifstream in(file);
    if (!in)
        return false;
    bool inMainGroup = false;
    bool application = false;
    bool hidden = false;
    bool handler = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string text = trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // Any other group header, such as one for an extra action, switches reading off again,
            // so its keys cannot pass for those of the application.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(std::string_view(text).substr(0, equals));
        const std::string value = trimmed(std::string_view(text).substr(equals + 1));
        if (key == "Type") {
            // When a key is repeated, the last Type or Hidden line decides, whereas a handler once
            // found stays found.
            application = value == "Application";
        } else if (key == "Hidden") {
            hidden = value == "true";
        } else if (key == "MimeType") {
            std::size_t start = 0;
            // The list may or may not end in a semicolon. With a trailing one the last round sees
            // an empty piece, which matches nothing, and then start moves past the size and ends
            // the loop.
            while (start <= value.size()) {
                std::size_t end = value.find(';', start);
                if (end == std::string::npos)
                    end = value.size();
                if (trimmed(std::string_view(value).substr(start, end - start)) == webLinkType)
                    handler = true;
                start = end + 1;
            }
        }
    }
    return application && handler && !hidden;
}

} // namespace

// An unset variable, an empty one and an empty lookup function all read as "", so each leads to
// the defaults.
std::vector<std::string> applicationFolders(const EnvironmentLookup& lookup) {
    const auto variable = [&](const char* name) -> std::string {
        const char* value = lookup ? lookup(name) : nullptr;
        return value ? value : "";
    };
    std::vector<std::string> folders;
    std::string dataHome = variable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as unset. Without HOME either, the list has no folder
    // for the user and starts with the system ones.
    if (dataHome.empty() || dataHome.front() != '/') {
        const std::string home = variable("HOME");
        dataHome = home.empty() ? std::string() : home + "/.local/share";
    }
    if (!dataHome.empty())
        folders.push_back(dataHome + "/applications");
    std::string dataDirs = variable("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dataDirs.size()) {
        std::size_t end = dataDirs.find(':', start);
        if (end == std::string::npos)
            end = dataDirs.size();
        std::string dir = dataDirs.substr(start, end - start);
        // Relative entries are not allowed in the list; they would depend on the working folder.
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(dir + "/applications");
        start = end + 1;
    }
    return folders;
}

std::set<std::string> webLinkHandlerIds(const std::vector<std::string>& folders) {
    // The first folder that has an entry of a name decides about it.
    std::map<std::string, bool> decided;
    for (const std::string& folder : folders) {
        std::error_code error;
        // The error-code forms keep a missing folder from throwing; such a folder is skipped and
        // the next one is tried.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        if (error)
            continue;
        for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error)
                break;
            const fs::directory_entry& entry = *it;
            if (entry.path().extension() != ".desktop" || !entry.is_regular_file(error))
                continue;
            // A failed size query returns the largest possible value, so it is rejected by the
            // size test as well.
            if (entry.file_size(error) > maxEntrySize || error)
                continue;
            // The path below the folder makes the identifier: "kde/viewer.desktop" becomes
            // "kde/viewer" here and "kde-viewer" after the loop. Only the last extension goes, so
            // dots inside the name survive.
            std::string id = fs::relative(entry.path(), folder, error).replace_extension().generic_string();
            if (error || id.empty())
                continue;
            for (char& c : id) {
                if (c == '/')
                    c = '-';
            }
            // A negative answer is stored too, which is how a hidden entry in the user's folder
            // masks the system's entry of the same name. Entries skipped above store nothing and
            // leave the decision to a later folder.
            if (decided.count(id) == 0)
                decided[id] = opensWebLinks(entry.path());
        }
    }
    std::set<std::string> ids;
    for (const auto& [id, opens] : decided) {
        if (opens)
            ids.insert(id);
    }
    return ids;
}

} // namespace nokto
