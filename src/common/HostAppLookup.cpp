// The app a process belongs to: sandbox, systemd app unit, install tree, desktop entry; and the walk up the
// process tree that finds the app a command was started from.
#include "common/HostAppLookup.h"

#include "common/DesktopEntryFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nokto {

namespace {

namespace fs = std::filesystem;

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 may have as plain char.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: without it the subtraction would wrap around for a text
    // shorter than the suffix, and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether a path is a file that can be read as text: a folder of the same name must not be (reading one
// throws).
bool isReadableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The whole file; /proc files report no size, so it is read as a stream.
std::optional<std::string> readWhole(const std::string& path) {
    if (!isReadableFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file sets the failbit of `text` only, so the result is an empty string, not
    // nullopt.
    text << in.rdbuf();
    return text.str();
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// systemd escapes unit names byte-wise as "\xNN" (a '-' of an app id becomes "\x2d").
std::string unescapeUnitName(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last hex digit is at i + 3, so that index must exist; an incomplete escape is copied
        // as it stands. For "\x2d" the digits "2d" give 45, which is '-', and i skips the three
        // characters after the backslash.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit((unsigned char)text[i + 2]) &&
            std::isxdigit((unsigned char)text[i + 3])) {
            result += char(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// "app[-<launcher>]-<id>[@<random>].service" or "app[-<launcher>]-<id>-<random>.scope". The id's own dashes
// are escaped, so the id is what follows the last dash once the random part is gone.
std::optional<std::string> appIDOfUnit(std::string_view unit) {
    // Traced: "app-gnome-org.example\x2dview-1234.scope" loses "app-", ".scope" and "-1234"; the
    // last dash left is the one after "gnome", and what follows it unescapes to
    // "org.example-view".
    if (!startsWith(unit, "app-"))
        return std::nullopt;
    std::string_view rest = unit.substr(4);
    if (endsWith(rest, ".service")) {
        rest.remove_suffix(8);
        rest = rest.substr(0, rest.find('@'));
    } else if (endsWith(rest, ".scope")) {
        rest.remove_suffix(6);
        const std::size_t random = rest.rfind('-');
        // Without a dash there is no random part, so "app-editor.scope" names no app.
        if (random == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(0, random);
    } else {
        return std::nullopt;
    }
    const std::size_t dash = rest.rfind('-');
    const std::string id = unescapeUnitName(dash == std::string_view::npos ? rest : rest.substr(dash + 1));
    return id.empty() ? std::nullopt : std::optional(id);
}

// The value of `key` in group `group` of an INI-style file such as a desktop entry or .flatpak-info.
std::optional<std::string> iniValue(std::istream& in, std::string_view group, std::string_view key) {
    bool inGroup = false;
    // The "=" belongs to the prefix so that a longer key, such as "names" for "name", does not
    // match; blanks before the "=" are not accepted.
    const std::string prefix = std::string(key) + "=";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[" + std::string(group) + "]";
        else if (inGroup && startsWith(line, prefix))
            return line.substr(prefix.size());
    }
    return std::nullopt;
}

} // namespace

std::map<std::string, DesktopEntry> scanDesktopEntries(const std::vector<std::string>& folders) {
    std::map<std::string, DesktopEntry> entries;
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const auto& file : fs::directory_iterator(folder, error)) {
            if (file.path().extension() != ".desktop" || !isReadableFile(file.path()))
                continue;
            std::ifstream in(file.path());
            const auto group = readDesktopEntryGroup(in);
            const auto value = [&group](const std::string& key) {
                auto it = group.find(key);
                return it == group.end() ? std::string() : it->second;
            };
            const std::string name = value("Name"), exec = value("Exec"), wmClass = value("StartupWMClass");
            const DesktopEntry entry{file.path().stem().string(), name};
            // The first word of Exec without its folders: "/usr/bin/viewer %U" gives "viewer". An
            // empty Exec gives an empty key, which is skipped below.
            const std::string program = fs::path(exec.substr(0, exec.find(' '))).filename().string();
            // emplace leaves an existing key alone, so the first entry to claim a key keeps it;
            // this gives earlier folders their precedence.
            for (const std::string& key : {lowered(wmClass), lowered(program), lowered(entry.id)})
                if (!key.empty())
                    entries.emplace(key, entry);
        }
    }
    return entries;
}

std::vector<std::string> xdgApplicationFolders() {
    std::vector<std::string> folders{envOr("XDG_DATA_HOME", envOr("HOME", "") + "/.local/share") + "/applications"};
    std::istringstream dataDirs(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    // Empty parts, as in "/a::/b", are skipped; they would otherwise name "/applications".
    for (std::string folder; std::getline(dataDirs, folder, ':');)
        if (!folder.empty())
            folders.push_back(folder + "/applications");
    return folders;
}

std::optional<pid_t> parentPidFromStat(std::string_view stat) {
    // For "42 (a (b) c) S 17 42 40" the search from the end finds the bracket that closes the
    // name; reading goes on with " S 17", which gives 17.
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::istringstream fields{std::string(stat.substr(close + 1))};
    std::string state;
    long long parent = 0;
    if (!(fields >> state >> parent))
        return std::nullopt;
    return pid_t(parent);
}

std::optional<pid_t> sessionFromStat(std::string_view stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::istringstream fields{std::string(stat.substr(close + 1))};
    std::string state;
    // For "42 (a (b) c) S 17 42 40" this gives 40: the state, the parent and the group are read
    // only to reach the session after them.
    long long parent = 0, group = 0, session = 0;
    if (!(fields >> state >> parent >> group >> session))
        return std::nullopt;
    return pid_t(session);
}

// Only the walk in appUpFrom passes over these ids; appIDOf still returns them.
bool isOwnAppID(std::string_view appID) { return appID == "local.umbrafold" || appID == "com.tamsel.umbrafold"; }

HostAppLookup::HostAppLookup(HostAppSources sources) : m_sources(std::move(sources)) {}

std::string HostAppLookup::procFile(pid_t pid, const std::string& name) const {
    return m_sources.procRoot + "/" + std::to_string(pid) + "/" + name;
}

// Tries the sources in a fixed order and returns the first id, so the executable is looked at only
// when neither the sandbox nor the cgroup names an app. Not const, since the last step may fill
// the desktop entry cache.
std::optional<std::string> HostAppLookup::appIDOf(pid_t pid) {
    if (auto id = sandboxAppID(pid))
        return id;
    if (auto id = appUnitID(pid))
        return id;
    std::error_code error;
    // The link may be unreadable, for instance when the process has ended or belongs to another
    // user; the path is then empty.
    const std::string executable = fs::read_symlink(procFile(pid, "exe"), error).string();
    if (executable.empty())
        return std::nullopt;
    if (auto id = installTreeAppID(executable))
        return id;
    return desktopEntryAppID(executable);
}

std::optional<std::string> HostAppLookup::hostAppID(pid_t firstParent) {
    const std::optional<pid_t> leader = statField(firstParent, sessionFromStat);
    bool passedLeader = false;
    if (auto id = appUpFrom(firstParent, leader, passedLeader))
        return id;
    // passedLeader is set only when `leader` holds a value, so it can be dereferenced here.
    return passedLeader ? terminalProgram(*leader) : std::nullopt;
}

std::optional<pid_t> HostAppLookup::statField(pid_t pid, std::optional<pid_t> (*field)(std::string_view)) const {
    const auto stat = readWhole(procFile(pid, "stat"));
    return stat ? field(*stat) : std::nullopt;
}

// The parent of the session's leader, named by its executable; a program whose file is an anonymous memory
// file is no app anyone would know.
std::optional<std::string> HostAppLookup::terminalProgram(pid_t leader) const {
    const auto terminal = statField(leader, parentPidFromStat);
    if (!terminal || *terminal < 2)
        return std::nullopt;
    std::error_code error;
    std::string name = fs::read_symlink(procFile(*terminal, "exe"), error).filename().string();
    // Linux adds this ending to the link once the file is removed or replaced, as an update does
    // to a running program; "term (deleted)" becomes "term".
    if (const std::string deleted = " (deleted)"; name.size() > deleted.size() && name.ends_with(deleted))
        name.resize(name.size() - deleted.size());
    // An anonymous memory file links to "/memfd:name", so its file name starts with "memfd:"; an
    // empty name means the link could not be read.
    if (name.empty() || name.rfind("memfd:", 0) == 0)
        return std::nullopt;
    return name;
}

std::optional<std::string> HostAppLookup::appUpFrom(pid_t firstParent, std::optional<pid_t> leader,
                                                    bool& passedLeader) {
    pid_t current = firstParent;
    // `examined` counts the current process, so the sixteenth is still looked at before the test
    // below ends the walk.
    for (int examined = 1; current >= 2; ++examined) {
        if (auto id = appIDOf(current); id && !isOwnAppID(*id))
            return id;
        // Set after the app test and kept when the walk ends without a find, which is when
        // hostAppID reads it.
        if (leader && current == *leader)
            passedLeader = true;
        const auto stat = readWhole(procFile(current, "stat"));
        const auto parent = stat ? parentPidFromStat(*stat) : std::nullopt;
        // A process given as its own parent would otherwise be examined again and again until the
        // limit.
        if (!parent || *parent == current || *parent < 2 || examined == maxExamined)
            return std::nullopt;
        current = *parent;
    }
    return std::nullopt;
}

// A Flatpak sandbox names its app in /.flatpak-info, seen through the process's root.
std::optional<std::string> HostAppLookup::sandboxAppID(pid_t pid) const {
    const std::string path = procFile(pid, "root/.flatpak-info");
    if (!isReadableFile(path))
        return std::nullopt;
    std::ifstream info(path);
    if (!info)
        return std::nullopt;
    auto id = iniValue(info, "Application", "name");
    return id && !id->empty() ? id : std::nullopt;
}

// The innermost app unit on the process's cgroup path.
std::optional<std::string> HostAppLookup::appUnitID(pid_t pid) const {
    std::ifstream cgroups(procFile(pid, "cgroup"));
    for (std::string line; std::getline(cgroups, line);) {
        // Lines look like "0::/user.slice/app-x-1.scope"; the path follows the second colon. With
        // no colon at all npos + 1 is 0, so the second search fails as well and the line is
        // skipped.
        const std::size_t pathStart = line.find(':', line.find(':') + 1);
        if (pathStart == std::string::npos)
            continue;
        const fs::path path(line.substr(pathStart + 1));
        std::vector<std::string> units;
        for (const fs::path& part : path)
            units.push_back(part.string());
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
            if (auto id = appIDOfUnit(*unit))
                return id;
    }
    return std::nullopt;
}

// The outermost folder above the executable that holds app-info.json is its install tree.
std::optional<std::string> HostAppLookup::installTreeAppID(const std::string& executable) const {
    fs::path folder;
    for (const fs::path& part : fs::path(executable).parent_path()) {
        // Starts at the root and adds one part at a time, so the outermost match is met first.
        folder /= part;
        if (!isReadableFile(folder / "app-info.json"))
            continue;
        std::ifstream info(folder / "app-info.json");
        if (!info)
            continue;
        // Exceptions are off, so broken JSON gives a discarded value, which is no object.
        const nlohmann::json json = nlohmann::json::parse(info, nullptr, false);
        // When the id is missing, empty or no text, the search ends here; deeper folders are not
        // tried.
        if (json.is_object() && json.contains("id") && json["id"].is_string() && !json["id"].get<std::string>().empty())
            return json["id"].get<std::string>();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> HostAppLookup::desktopEntryAppID(const std::string& executable) {
    // Scanned once per lookup object; entries installed later are not seen by it.
    if (!m_entries)
        m_entries = scanDesktopEntries(m_sources.applicationFolders);
    const auto entry = m_entries->find(lowered(fs::path(executable).filename().string()));
    return entry == m_entries->end() ? std::nullopt : std::optional(entry->second.id);
}

} // namespace nokto
