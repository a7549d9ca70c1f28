/*
 * Builds the list of installed apps from the desktop entry files lying directly in the given
 * folders. `scanInstalledApps` collects and sorts the files of one folder at a time, `readApp`
 * turns each into an entry or drops it, and `iconFile` searches for its icon across all the
 * folders, not just the one the entry came from. What cannot be opened is skipped, so the result
 * may be empty.
 */
#include "backends/linux/InstalledApps.h"

#include "common/DesktopEntryFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace nokto {

namespace fs = std::filesystem;

namespace {

// Only the exact text "true" counts; a missing key reads as false.
bool isTrue(const std::map<std::string, std::string>& group, const std::string& key) {
    auto it = group.find(key);
    return it != group.end() && it->second == "true";
}

// The overload with an error code does not throw: a path that cannot be examined is simply no
// file. Symbolic links are followed.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The icon of `icon` (a name or an absolute path) among the data folders that hold the applications folders.
std::string iconFile(const std::string& icon, const std::vector<std::string>& applicationFolders) {
    if (icon.empty())
        return {};
    if (icon.front() == '/')
        return isFile(icon) ? icon : std::string();
    // A relative path is neither a name nor absolute, so it finds nothing.
    if (icon.find('/') != std::string::npos)
        return {};
    static const char* sizes[] = {"256x256", "128x128", "96x96", "64x64", "48x48", "32x32", "24x24", "16x16"};
    static const char* extensions[] = {".png", ".svg", ".xpm"};
    for (const std::string& folder : applicationFolders) {
        // "/usr/share/applications" gives "/usr/share". The folder must come without a trailing
        // slash, since parent_path would then only strip the slash.
        const fs::path data = fs::path(folder).parent_path();
        // Folder order outranks size: a 16x16 icon beside the first folder wins over a 256x256 one
        // beside the second. Within a size, PNG is tried before SVG.
        for (const char* size : sizes)
            for (const char* extension : {".png", ".svg"})
                if (const fs::path path = data / "icons" / "hicolor" / size / "apps" / (icon + extension); isFile(path))
                    return path.string();
        if (const fs::path path = data / "icons" / "hicolor" / "scalable" / "apps" / (icon + ".svg"); isFile(path))
            return path.string();
    }
    // A second pass, so that a pixmap is used only when no folder has a hicolor icon.
    for (const std::string& folder : applicationFolders)
        for (const char* extension : extensions)
            if (const fs::path path = fs::path(folder).parent_path() / "pixmaps" / (icon + extension); isFile(path))
                return path.string();
    return {};
}

std::optional<InstalledApp> readApp(const fs::path& file, const std::vector<std::string>& applicationFolders,
                                    const std::string& language) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    const auto group = readDesktopEntryGroup(in);
    auto type = group.find("Type");
    if (type == group.end() || type->second != "Application" || isTrue(group, "Hidden") ||
        isTrue(group, "NoDisplay"))
        return std::nullopt;
    const auto name = localizedEntryValue(group, "Name", language);
    const auto icon = group.find("Icon");
    // For "editor.desktop" the id is "editor", which also serves as the name when the entry has
    // none.
    return InstalledApp{file.stem().string(), name.value_or(file.stem().string()),
                        icon == group.end() ? std::string() : iconFile(icon->second, applicationFolders)};
}

} // namespace

std::vector<InstalledApp> scanInstalledApps(const std::vector<std::string>& applicationFolders,
                                            const std::string& language) {
    std::vector<InstalledApp> apps;
    for (const std::string& folder : applicationFolders) {
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error)
            continue; // a missing or unreadable folder is passed over
        // In name order, so the list reads the same on every scan.
        std::vector<fs::path> files;
        // A file named just ".desktop" has no extension for std::filesystem and is left out.
        for (const auto& entry : entries)
            if (entry.path().extension() == ".desktop" && isFile(entry.path()))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            if (auto app = readApp(file, applicationFolders, language))
                apps.push_back(std::move(*app));
    }
    return apps;
}

} // namespace nokto
