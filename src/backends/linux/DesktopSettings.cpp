/*
 * Reads and writes desktop settings through GIO, which is loaded at run time. Both the direct read
 * and the write fetch the function table, get a settings object only if schema and key exist, and
 * release it before returning. The read through a child starts this same executable with a special
 * argument; there answerChildRead makes the direct read and prints the value, which the parent
 * collects from a pipe. The exit status tells a value from none.
 */
#include "backends/linux/DesktopSettings.h"

#include "common/SharedLibrary.h"

#include <gio/gio.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace nokto {

namespace {

// GSettings' functions, found through GIO (which links GObject and GLib).
struct GSettingsLibrary {
    // decltype takes only each function's type from the header; the addresses are filled in by
    // bindAll.
    decltype(&::g_settings_schema_source_get_default) defaultSource = nullptr;
    decltype(&::g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&::g_settings_schema_has_key) hasKey = nullptr;
    decltype(&::g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&::g_settings_new_full) settingsNew = nullptr;
    decltype(&::g_settings_get_user_value) userValue = nullptr;
    decltype(&::g_variant_is_of_type) variantIsOfType = nullptr;
    decltype(&::g_variant_get_string) variantString = nullptr;
    decltype(&::g_variant_unref) variantUnref = nullptr;
    decltype(&::g_settings_set_boolean) setBoolean = nullptr;
    decltype(&::g_settings_sync) sync = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
};

bool bindAll(SharedLibrary& library, GSettingsLibrary& f) {
    // Stops at the first symbol that is missing, so the table is complete only when this returns
    // true.
    return library.bind(f.defaultSource, "g_settings_schema_source_get_default") &&
           library.bind(f.lookup, "g_settings_schema_source_lookup") &&
           library.bind(f.hasKey, "g_settings_schema_has_key") && library.bind(f.schemaUnref, "g_settings_schema_unref") &&
           library.bind(f.settingsNew, "g_settings_new_full") && library.bind(f.userValue, "g_settings_get_user_value") &&
           library.bind(f.variantIsOfType, "g_variant_is_of_type") &&
           library.bind(f.variantString, "g_variant_get_string") && library.bind(f.variantUnref, "g_variant_unref") &&
           library.bind(f.setBoolean, "g_settings_set_boolean") && library.bind(f.sync, "g_settings_sync") &&
           library.bind(f.objectUnref, "g_object_unref");
}

const GSettingsLibrary* gsettings() {
    return openForProcess<GSettingsLibrary>("libgio-2.0.so.0", "desktop's settings library", bindAll);
}

// The settings object of `schema` when it holds `key`; null otherwise. Creating one for a schema that is
// not installed would end the process, so the schema is looked up first.
GSettings* settingsWithKey(const GSettingsLibrary& g, const char* schema, const char* key) {
    GSettingsSchemaSource* source = g.defaultSource();
    if (!source)
        return nullptr;
    // TRUE also searches the parent sources, not just the first schema directory.
    GSettingsSchema* found = g.lookup(source, schema, TRUE);
    if (!found)
        return nullptr;
    // Asking GSettings for a key its schema lacks is a fatal error too, hence the check. The
    // caller owns the returned object and must unref it.
    GSettings* settings = g.hasKey(found, key) ? g.settingsNew(found, nullptr, nullptr) : nullptr;
    g.schemaUnref(found);
    return settings;
}

constexpr const char* childReadArgument = "--read-desktop-setting";

// The child's whole answer, or none when it does not come within a few seconds.
std::optional<std::string> readAll(int fd, pid_t child) {
    std::string text;
    char buffer[512];
    while (true) {
        pollfd ready{fd, POLLIN, 0};
        // The 3000 ms limit each wait for output and start afresh after each chunk.
        if (::poll(&ready, 1, 3000) <= 0) {
            ::kill(child, SIGKILL);
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file comes when the child has closed its output; the caller still checks the exit
        // status before using the text.
        if (got <= 0)
            return text;
        text.append(buffer, std::size_t(got));
        // Tested after appending: 65536 bytes in all are accepted, 65537 are not.
        if (text.size() > 64 * 1024) {
            ::kill(child, SIGKILL);
            return std::nullopt;
        }
    }
}

} // namespace

std::optional<std::string> DesktopSettings::readSetTextInChild(const std::string& schema, const std::string& key) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on
    // standard output does not carry the flag and stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string self = "/proc/self/exe";
    // argv needs mutable pointers and a closing null; the strings outlive the spawn call.
    std::vector<char*> argv{self.data(), const_cast<char*>(childReadArgument), const_cast<char*>(schema.c_str()),
                            const_cast<char*>(key.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next: while it stayed open, reading would never reach end
    // of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::optional<std::string> text = readAll(pipeEnds[0], child);
    ::close(pipeEnds[0]);
    int status = 0;
    // Reaps the child on success and failure alike, so no zombie stays; after a timeout or an
    // overlong answer readAll has already killed it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit status 0 with no output is a setting the user made empty, and comes back as an empty
    // string rather than none.
    if (!text || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

std::optional<int> DesktopSettings::answerChildRead(const std::vector<std::string>& arguments) {
    // Expects program name, childReadArgument, schema and key, in the order readSetTextInChild
    // passes them.
    if (arguments.size() != 4 || arguments[1] != childReadArgument)
        return std::nullopt;
    const std::optional<std::string> value = readSetText(arguments[2].c_str(), arguments[3].c_str());
    if (!value)
        return 1;
    // Written without a newline, as the parent takes every byte as part of the value. The text may
    // sit in the stdio buffer until a normal exit flushes it.
    std::fwrite(value->data(), 1, value->size(), stdout);
    return 0;
}

std::optional<std::string> DesktopSettings::readSetText(const char* schema, const char* key) {
    const GSettingsLibrary* g = gsettings();
    if (!g)
        return std::nullopt;
    GSettings* settings = settingsWithKey(*g, schema, key);
    if (!settings)
        return std::nullopt;
    // Null when the user has not set the key, which leaves the result as none.
    GVariant* value = g->userValue(settings, key);
    std::optional<std::string> text;
    // The string belongs to the variant, so it is copied before the unref below.
    if (value && g->variantIsOfType(value, G_VARIANT_TYPE_STRING))
        text = g->variantString(value, nullptr);
    if (value)
        g->variantUnref(value);
    g->objectUnref(settings);
    return text;
}

DesktopSettings::Write DesktopSettings::writeBoolean(const char* schema, const char* key, bool value) {
    const GSettingsLibrary* g = gsettings();
    if (!g)
        return Write::failed;
    GSettings* settings = settingsWithKey(*g, schema, key);
    if (!settings)
        return Write::notInstalled;
    // The key must be a Boolean in its schema; settingsWithKey checks only that it exists. False
    // means that the key is not writable.
    const bool written = g->setBoolean(settings, key, value ? TRUE : FALSE);
    // GSettings writes are asynchronous; without this a process that ends soon could lose the
    // change.
    g->sync();
    g->objectUnref(settings);
    return written ? Write::written : Write::failed;
}

} // namespace nokto
