#pragma once

#include <optional>
#include <string>

namespace nokto {

// Open at login: the desktop's autostart entry "nokto.desktop" in the user's autostart folder. The program
// opens at login while the entry is present and not hidden. The entry is ours alone: it is written whole and
// replaced atomically (mode 0600, never through a symbolic link) and removed to turn the item off.
class LoginItem {
public:
    // `autostartFolder` is the XDG autostart folder; `executable` the program the entry starts.
    LoginItem(std::string autostartFolder, std::string executable);

    bool enabled() const;
    // Writes or removes the entry; the reason in a sentence when that failed.
    std::optional<std::string> setEnabled(bool on);

    std::string entryPath() const { return m_folder + "/nokto.desktop"; }

    // The program's path as one argument of an entry's Exec key: quoted, with the characters the quoting
    // reserves escaped and "%" doubled, then escaped as a string value, so blanks, quotes, "%" or backslashes
    // in the path cannot change what runs at login. None for a path holding control characters.
    static std::optional<std::string> execArgument(const std::string& path);

private:
    std::optional<std::string> write();
    std::optional<std::string> remove();

    std::string m_folder;
    std::string m_executable;
};

// The autostart folder beside the program's own configuration folder: "<XDG_CONFIG_HOME>/autostart".
std::string autostartFolderFor(const std::string& programConfigFolder);

} // namespace nokto
