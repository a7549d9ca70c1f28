/*
 * Runs the scan of application folders over files written for the purpose and compares the whole
 * result, order included. Entries follow the order of the folders given, and inside the system
 * folder noname comes before org.example.Editor. The whole tree must be written before the first
 * scan and stays until the second, under another locale, is done.
 */
#include "backends/linux/InstalledApps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace installed_apps_test {

namespace fs = std::filesystem;

// Real desktop entries in a temporary XDG data folder: what a launcher would show, with localized names and
// icons from the hicolor theme.
TEST(InstalledAppsTest, ReadsTheLauncherEntriesOfEachFolderWithTheirNamesAndIcons) {
    // The process id keeps runs at the same time apart; the removal clears what an earlier run
    // with that id left.
    const fs::path root = fs::temp_directory_path() / ("installed-apps-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path home = root / "home-data", system = root / "system-data";
    fs::create_directories(home / "applications" / "sub");
    fs::create_directories(system / "applications");
    fs::create_directories(system / "icons" / "hicolor" / "48x48" / "apps");
    fs::create_directories(system / "icons" / "hicolor" / "256x256" / "apps");
    std::ofstream(system / "icons" / "hicolor" / "48x48" / "apps" / "editor.png") << "png";
    std::ofstream(system / "icons" / "hicolor" / "256x256" / "apps" / "editor.png") << "png";
    // The second group has a Name of its own, which must not replace the entry's.
    const auto entry = [](const fs::path& file, const std::string& body) {
        std::ofstream(file) << "[Desktop Entry]\n" << body << "\n[Desktop Action New]\nName=Not this\n";
    };
    entry(system / "applications" / "org.example.Editor.desktop",
          "Type=Application\nName=Editor\nName[es]=Editor de textos\nIcon=editor\nExec=editor %F");
    // This entry and the next two must stay out of the result, each for a different key.
    entry(system / "applications" / "hidden.desktop", "Type=Application\nName=Hidden\nHidden=true");
    entry(system / "applications" / "helper.desktop", "Type=Application\nName=Helper\nNoDisplay=true");
    entry(system / "applications" / "link.desktop", "Type=Link\nName=Link\nURL=https://example.org");
    // With no Name the id stands in, and an icon path that does not exist comes back empty.
    entry(system / "applications" / "noname.desktop", "Type=Application\nIcon=/no/such/icon.png");
    std::ofstream(system / "applications" / "notes.txt") << "[Desktop Entry]\nType=Application\nName=Notes";
    entry(home / "applications" / "org.example.Editor.desktop", "Type=Application\nName=My Editor\nIcon=editor");
    // Subfolders are not searched, so this one must not appear.
    entry(home / "applications" / "sub" / "deep.desktop", "Type=Application\nName=Deep");

    const std::vector<std::string> folders{(home / "applications").string(), (root / "missing" / "applications").string(),
                                           (system / "applications").string()};
    const std::string icon = (system / "icons" / "hicolor" / "256x256" / "apps" / "editor.png").string();
    // One id in two folders gives two entries, the missing folder adds none, and the 256x256 icon
    // wins over the 48x48 one, also for the home entry.
    EXPECT_EQ(scanInstalledApps(folders, "es_ES.UTF-8"),
              (std::vector<InstalledApp>{{"org.example.Editor", "My Editor", icon},
                                         {"noname", "noname", ""},
                                         {"org.example.Editor", "Editor de textos", icon}}));
    // No Name[C] exists, so the last entry, the system folder's editor, falls back to its plain
    // Name.
    EXPECT_EQ(scanInstalledApps(folders, "C").back().name, "Editor");
    fs::remove_all(root);
}

} // namespace
} // anonymous namespace
} // namespace nokto
