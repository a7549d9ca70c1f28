#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The desktop's own settings database (GSettings: GNOME and the desktops that share its schemas). A schema
// or key that is not installed reads as none and is not written; GIO is opened on first use.
class DesktopSettings {
public:
    // A text key's value as the user set it; none when it is left at its default, or the schema or the key
    // is not installed.
    static std::optional<std::string> readSetText(const char* schema, const char* key);
    // The same read made by a short-lived copy of this program: the settings library starts threads that
    // stay for the life of the process that opened it, and a read for a window should leave none behind.
    static std::optional<std::string> readSetTextInChild(const std::string& schema, const std::string& key);
    // The child's side: with the child's arguments, prints the value and gives the exit status; none for any
    // other command line.
    static std::optional<int> answerChildRead(const std::vector<std::string>& arguments);

    enum class Write { written, notInstalled, failed };
    // Writes a Boolean key and waits until the database has it.
    static Write writeBoolean(const char* schema, const char* key, bool value);
};

} // namespace nokto
