#pragma once

#include <optional>
#include <string>

namespace nokto {

// The desktop's own settings database (GSettings: GNOME and the desktops that share its schemas). A schema
// or key that is not installed reads as none and is not written; GIO is opened on first use.
class DesktopSettings {
public:
    // A text key's value as the user set it; none when it is left at its default, or the schema or the key
    // is not installed.
    static std::optional<std::string> readSetText(const char* schema, const char* key);

    enum class Write { written, notInstalled, failed };
    // Writes a Boolean key and waits until the database has it.
    static Write writeBoolean(const char* schema, const char* key, bool value);
};

} // namespace nokto
