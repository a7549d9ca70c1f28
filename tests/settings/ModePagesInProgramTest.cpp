#include "hub/ProgramWindowsFixture.h"
#include "common/SettingsTable.h"
#include "settings/ChosenDesktopEntries.h"
#include "settings/KeepLitText.h"
#include "settings/ModePageServices.h"
#include "settings/ProgramAppWindows.h"

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace mode_pages_in_program_test {

// What the mode pages read, as the program composes it, on the simulated desktop in virtual time.
class ModePagesInProgramTest : public ProgramWindowsFixture {
protected:
    void beforeLaunch() override {
        desk.workspace().setInstalledApps({{"org.gnome.gedit", "Text Editor", ""}, {"firefox-esr", "Firefox ESR", ""}});
    }
    void show(Page page) {
        windows->settingsModel().setPage(page);
        loop().advanceBy(0.1);
    }
    int scans() { return desk.workspace().installedAppScans(); }

};

TEST_F(ModePagesInProgramTest, WhatStaysLitAndAlertsScanTheInstalledAppsAtMostOnceAMinute) {
    show(Page::lit);
    EXPECT_EQ(scans(), 0) << "nothing is scanned while the window has never been shown";
    c().appWindows().openSettingsWindow(std::string("alerts"));
    loop().advanceBy(0.3);
    EXPECT_EQ(scans(), 1) << "the window's first showing on Alerts scans";
    EXPECT_EQ(windows->modePages().catalog().installedIDs(),
              (std::vector<std::string>{"org.gnome.gedit", "firefox-esr"}));

    struct Step {
        Seconds after;
        Page page;
        int scans;
    };
    const Step steps[] = {
        {30, Page::lit, 1},    // within the minute
        {10, Page::more, 1},   // other pages never ask
        {21.5, Page::lit, 2},  // 61 s after the scan ended
        {5, Page::alerts, 2},
    };
    for (const Step& s : steps) {
        loop().advanceBy(s.after);
        show(s.page);
        EXPECT_EQ(scans(), s.scans) << rawValue(s.page) << " after " << s.after << " s";
    }
}

TEST_F(ModePagesInProgramTest, TheHookPanelStateAndCopiedMarkOutliveAPageSwitch) {
    ModePageServices& pages = windows->modePages();
    pages.hookSetupOpen = true;
    pages.hookSetupTab = 2;
    pages.hookCopy().noteCopied(HookCopyKind::codex);
    show(Page::more);
    show(Page::alerts);
    EXPECT_TRUE(pages.hookSetupOpen);
    EXPECT_EQ(pages.hookSetupTab, 2);
    EXPECT_EQ(pages.hookCopy().copied(), HookCopyKind::codex);
    loop().advanceBy(1.0);
    pages.hookCopy().noteCopied(HookCopyKind::cursor);
    loop().advanceBy(1.0);
    EXPECT_EQ(pages.hookCopy().copied(), HookCopyKind::cursor) << "the Codex reset finds another kind";
    loop().advanceBy(1.0);
    EXPECT_EQ(pages.hookCopy().copied(), HookCopyKind::none);
}

TEST_F(ModePagesInProgramTest, TheToolPathIsDuskcmdBesideTheProgramElseTheInstalledOne) {
    const std::string path = windows->modePages().hookToolPath();
    EXPECT_TRUE(path.ends_with("/duskcmd")) << path;
}

// An app is named by its desktop entry, also by the entry of another id of the same app; an app without one by
// its built-in name, else by the name the desktop gives it while it runs (its window class or program), never
// by its raw id when it has a name.
TEST_F(ModePagesInProgramTest, AppsAreNamedByTheirEntryElseByTheNameTheyRunUnder) {
    desk.workspace().setInstalledApps({{"org.gnome.gedit", "Text Editor", ""},
                                       {"com.discordapp.Discord", "Discord", ""},
                                       {"org.telegram.desktop", "Telegram Desktop", ""},
                                       {"chatter", "Chatter", ""}});
    c().appWindows().openSettingsWindow(std::string("alerts"));
    loop().advanceBy(1.0); // the installed apps' scan publishes
    struct Case {
        const char* id;
        const char* runningName;
        const char* shown;
    };
    const Case cases[] = {
        {"org.gnome.gedit", "Gedit", "Text Editor"},                  // its own entry
        {"discord", "discord", "Discord"},                           // the package name of a Flatpak's entry
        {"telegram-desktop", "TelegramDesktop", "Telegram Desktop"}, // an id of its same-app group
        {"CHATTER", "", "Chatter"},                                  // the entry's id in another case
        {"com.github.eneshecan.WhatsAppForLinux", "whatsapp-for-linux", "WhatsApp"}, // a built-in name
        {"sketchpad-bin", "Sketchpad", "Sketchpad"},                 // no entry: its window class
        {"org.example.Unlisted", "unlisted", "unlisted"},            // no entry nor class: its program
        {"org.example.Gone", "", "org.example.Gone"},                // nothing else to go by
    };
    ModePageServices& pages = windows->modePages();
    for (const Case& c : cases)
        EXPECT_EQ(pages.appName(c.id, c.runningName), c.shown) << c.id;
}

TEST(KeepLitTextTest, TellsTheMinutesThatAreNoStopAndWhenTheWindowsGoDark) {
    struct Case {
        std::int64_t minutes;
        const char* language;
        const char* text;
    };
    const Case cases[] = {
        {-1, "en", "Then the lit windows go dark too."},
        {60, "en", "Then the lit windows go dark too. Step away now and that's at 15:10."},
        {45, "en", "Then the lit windows go dark too. Now 45 minutes. Step away now and that's at 15:10."},
        {0, "en", "Then the lit windows go dark too. Now 0 minutes."},
        {60, "es_MX", "Luego las ventanas iluminadas también se oscurecen. Si te alejas ahora, será a las 15:10."},
        {45, "ES", "Luego las ventanas iluminadas también se oscurecen. Ahora 45 minutos. Si te alejas ahora, será a las "
                   "15:10."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepLitText(c.minutes, "15:10", c.language), c.text) << c.minutes << " " << c.language;
}

TEST(ChosenDesktopEntriesTest, OnlyApplicationEntriesWithAnAppIdCountAndNothingIsRun) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "nokto-chosen-entries";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    };
    const std::string marker = (folder / "ran").string();
    const std::vector<std::string> chosen = {
        write("org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=touch " + marker + "\n"),
        write("link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n"),
        write("notes.txt", "[Desktop Entry]\nType=Application\n"),
        write("bad name$(x).desktop", "[Desktop Entry]\nType=Application\n"),
        (folder / "missing.desktop").string(),
        write("firefox-esr.desktop", "[Desktop Entry]\nName=Firefox\nType=Application\n"),
    };
    EXPECT_EQ(appIdsOfDesktopEntries(chosen), (std::vector<std::string>{"org.example.Editor", "firefox-esr"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
}

} // namespace
} // anonymous namespace
} // namespace nokto
