// Open at login as a desktop autostart entry, written safely.
#include "settings/LoginItem.h"

#include "common/PrivateFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Also drops a trailing carriage return, so lines ending in CR LF compare equal; a blank line
// gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

LoginItem::LoginItem(std::string autostartFolder, std::string executable)
    : m_folder(std::move(autostartFolder)), m_executable(std::move(executable)) {}

// "/home/u/.config/nokto" gives "/home/u/.config/autostart". The folder must come without a
// trailing slash, since `parent_path` would then strip only the slash.
std::string autostartFolderFor(const std::string& programConfigFolder) {
    return std::filesystem::path(programConfigFolder).parent_path().string() + "/autostart";
}

// Two layers of escaping: the path /a$b first becomes "/a\$b" in quotes, then "/a\\$b" as the
// string value. One backslash in the path thus ends as four, and a "%" as "%%".
std::optional<std::string> LoginItem::execArgument(const std::string& path) {
    std::string quoted = "\"";
    for (unsigned char ch : path) {
        // A line feed would end the Exec line and start another key. The unsigned type keeps UTF-8
        // bytes above 0x7F from comparing as negative and being refused here.
        if (ch < 0x20 || ch == 0x7F)
            return std::nullopt;
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        if (ch == '%')
            quoted += '%';
        quoted += char(ch);
    }
    quoted += '"';
    // The value is a string first: its backslashes are escaped once more.
    std::string value;
    for (char ch : quoted) {
        if (ch == '\\')
            value += '\\';
        value += ch;
    }
    return value;
}

bool LoginItem::enabled() const {
    struct stat info {};
    const std::string path = entryPath();
    // `lstat` does not follow links, so a symbolic link in the entry's place counts as off.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(file, line)) {
        const std::string text = trimmed(line);
        if (!text.empty() && text.front() == '[') {
            // Keys count only inside the main group; a "Hidden" under another heading is ignored.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        if (!inMainGroup || equals == std::string::npos)
            continue;
        if (trimmed(text.substr(0, equals)) == "Hidden" && trimmed(text.substr(equals + 1)) == "true")
            return false;
    }
    return true;
}

std::optional<std::string> LoginItem::setEnabled(bool on) { return on ? write() : remove(); }

std::optional<std::string> LoginItem::write() {
    // Checked before the disk is touched, so a refused path creates no folder and leaves an
    // existing entry as it was.
    const std::optional<std::string> exec = execArgument(m_executable);
    if (!exec)
        return "the program's path holds characters an autostart entry cannot carry";
    std::error_code ignored;
    // The error is dropped because the `lstat` below judges the outcome: an existing folder
    // passes, while a missing one, a file or a link is reported.
    std::filesystem::create_directories(m_folder, ignored);
    struct stat info {};
    if (::lstat(m_folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return m_folder + " is not a folder (a symbolic link or missing)";
    const std::string contents = "[Desktop Entry]\nType=Application\nName=Nokto\nExec=" + *exec +
                                 "\nX-GNOME-Autostart-enabled=true\n";
    if (const auto failure = replacePrivateFile(m_folder, "nokto.desktop", contents))
        return failure->text();
    return std::nullopt;
}

std::optional<std::string> LoginItem::remove() {
    // An entry that is already gone counts as success, so turning the item off twice gives no
    // error.
    if (::unlink(entryPath().c_str()) != 0 && errno != ENOENT)
        return systemError("cannot remove " + entryPath());
    return std::nullopt;
}

} // namespace nokto
