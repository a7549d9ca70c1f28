#include "support/main/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace nokto::test {

namespace {

namespace fs = std::filesystem;

fs::path makeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "nokto-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        // Running on in the real home is what this guards against.
        std::perror("tests: no private home could be made");
        std::exit(1);
    }
    return pattern;
}

// Names the private home's folder, for the test programs started in it.
constexpr const char* privateRootVariable = "NOKTO_TEST_PRIVATE_ROOT";

void point(const char* variable, const fs::path& folder) { ::setenv(variable, folder.c_str(), 1); }

// The private home this process was started in by a test program, if any.
std::optional<fs::path> inheritedRoot() {
    const char* root = std::getenv(privateRootVariable);
    const char* home = std::getenv("HOME");
    std::error_code ignored;
    if (!root || !home || !fs::is_directory(root, ignored) || fs::path(home).parent_path() != fs::path(root))
        return std::nullopt;
    return fs::path(root);
}

// A test may leave a folder it made read-only (to see a write refused); open it up so it can go.
void makeRemovable(const fs::path& root) {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored))
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
}

} // namespace

PrivateHome::PrivateHome() {
    if (const auto inherited = inheritedRoot()) {
        m_home = *inherited / "home";
        return;
    }
    m_root = makeTemporaryFolder();
    m_home = m_root / "home";
    const fs::path runtime = m_root / "runtime";
    std::error_code ignored;
    fs::create_directories(m_home, ignored);
    fs::create_directories(runtime, ignored);
    // The runtime folder must be the user's alone, or Qt and D-Bus refuse it.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ignored);
    point("HOME", m_home);
    point("XDG_CONFIG_HOME", m_home / ".config");
    point("XDG_CACHE_HOME", m_home / ".cache");
    point("XDG_STATE_HOME", m_home / ".local/state");
    point("XDG_DATA_HOME", m_home / ".local/share");
    point("XDG_RUNTIME_DIR", runtime);
    point(privateRootVariable, m_root);
}

PrivateHome::~PrivateHome() {
    if (m_root.empty())
        return;
    std::error_code ignored;
    makeRemovable(m_root);
    fs::remove_all(m_root, ignored);
}

} // namespace nokto::test
