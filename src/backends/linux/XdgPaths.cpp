#include "backends/linux/XdgPaths.h"

#include "backends/linux/ProgramLayout.h"
#include "common/ProductInfo.h"
#include "common/WebLinkHandlers.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace nokto {

namespace {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
std::string xdgFolder(const char* variable, const std::string& fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return fallback;
}

} // namespace

XdgPaths::XdgPaths() {
    m_home = homeFolder();
    const std::string bundle = ProductInfo::bundleIdentifier;
    m_caches = xdgFolder("XDG_CACHE_HOME", m_home + "/.cache");
    m_logs = xdgFolder("XDG_STATE_HOME", m_home + "/.local/state") + "/" + bundle;
    m_config = xdgFolder("XDG_CONFIG_HOME", m_home + "/.config") + "/" + bundle;
    m_autostart = xdgFolder("XDG_CONFIG_HOME", m_home + "/.config") + "/autostart";
    m_temporary = xdgFolder("TMPDIR", "/tmp");
    m_applications = xdgFolder("XDG_DATA_HOME", m_home + "/.local/share") + "/applications";
    // The program is known to the outside by the front that runs it.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    m_executable = error ? std::string() : ProgramLayout::frontOf(self.string());
}

std::vector<std::string> XdgPaths::desktopEntryFolders() const {
    return applicationFolders([](const char* name) { return std::getenv(name); });
}

} // namespace nokto
