/*
 * Checks how the set of browsers is found and refreshed from desktop entries. applicationFolders
 * turns environment variables into search folders, webLinkHandlerIds scans such folders for https
 * handlers, and refreshKnownBrowsers swaps the outcome into a lock-guarded KnownBrowsers. The
 * fixture builds a user folder and a system folder; their order in the list carries meaning, with
 * the user's first.
 */
#include "common/BuiltInTables.h"
#include "common/KnownBrowsers.h"
#include "common/WebLinkHandlers.h"

#include "backends/sim/SimPaths.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace nokto {
namespace {
namespace known_browsers_test {

class KnownBrowsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        userFolder = paths.root() + "/home/.local/share/applications";
        systemFolder = paths.root() + "/usr/share/applications";
        std::filesystem::create_directories(userFolder);
        // Creates systemFolder too, as the parent of kde4.
        std::filesystem::create_directories(systemFolder + "/kde4");
    }
    void writeEntry(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    // extra lands after MimeType, still inside the [Desktop Entry] group, so it must bring its own
    // newline.
    static std::string entry(const std::string& mimeTypes, const std::string& extra = "") {
        return "[Desktop Entry]\nType=Application\nName=App\nExec=app %u\nMimeType=" + mimeTypes + "\n" + extra;
    }

    SimPaths paths;
    SimRunLoop runLoop;
    std::string userFolder;
    std::string systemFolder;
};

TEST_F(KnownBrowsersTest, WebLinkHandlersComeFromDesktopEntries) {
    writeEntry(systemFolder + "/firefox-esr.desktop", entry("text/html;x-scheme-handler/http;x-scheme-handler/https;"));
    // http alone isn't enough. The konqueror entry shows that https alone is, even with blanks
    // around it, and that the subfolder kde4/ becomes the id prefix "kde4-".
    writeEntry(systemFolder + "/plain-http.desktop", entry("x-scheme-handler/http;"));
    writeEntry(systemFolder + "/kde4/konqueror.desktop", entry(" x-scheme-handler/https ;text/html"));
    // Neither an entry of Type=Link nor a MimeType under another group counts.
    writeEntry(systemFolder + "/link.desktop", "[Desktop Entry]\nType=Link\nMimeType=x-scheme-handler/https;\n");
    writeEntry(systemFolder + "/other-group.desktop",
               "[Desktop Entry]\nType=Application\n[Desktop Action open]\nMimeType=x-scheme-handler/https;\n");
    writeEntry(systemFolder + "/readme.txt", entry("x-scheme-handler/https;"));
    // The user's own entries decide over the system's: one hides a browser, one adds a handler.
    writeEntry(systemFolder + "/chromium.desktop", entry("x-scheme-handler/https;"));
    writeEntry(userFolder + "/chromium.desktop", entry("x-scheme-handler/https;", "Hidden=true\n"));
    writeEntry(systemFolder + "/notes.desktop", entry("text/plain;"));
    writeEntry(userFolder + "/notes.desktop", entry("text/plain;x-scheme-handler/https;"));

    // The user's folder wins because it is listed first. The missing folder adds nothing and must
    // not make the scan fail.
    EXPECT_EQ(webLinkHandlerIds({userFolder, systemFolder, paths.root() + "/missing"}),
              (std::set<std::string>{"firefox-esr", "kde4-konqueror", "notes"}));
}

TEST_F(KnownBrowsersTest, ApplicationFoldersFollowTheXdgVariables) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> folders;
    };
    // In the second case "/opt/share::relative:/usr/share" splits into four parts, and the blank
    // and relative ones are dropped. In the third, a relative XDG_DATA_HOME is ignored, and
    // without HOME there is no user folder.
    const Case cases[] = {
        {{{"HOME", "/home/ana"}},
         {"/home/ana/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share::relative:/usr/share"}},
         {"/data/applications", "/opt/share/applications", "/usr/share/applications"}},
        {{{"XDG_DATA_HOME", "relative"}}, {"/usr/local/share/applications", "/usr/share/applications"}},
    };
    for (const auto& c : cases) {
        // Plays the part of getenv, with nullptr for an unset name. The pointers stay valid
        // because c outlives the call.
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(applicationFolders(lookup), c.folders);
    }
}

TEST_F(KnownBrowsersTest, ARefreshReplacesTheSetAndKeepsOutNeverLitApps) {
    KnownBrowsers browsers;
    EXPECT_EQ(browsers.ids().size(), builtInBrowserIDs().size());
    EXPECT_EQ(browsers.ids().count("org.mozilla.firefox"), 1u);

    writeEntry(systemFolder + "/librewolf.desktop", entry("x-scheme-handler/https;"));
    writeEntry(systemFolder + "/kitty.desktop", entry("x-scheme-handler/https;"));
    // Set by hand, so the later check proves that the refresh clears it.
    browsers.withLock([](KnownBrowsers::State& state) { state.refreshing = true; });
    auto queue = runLoop.makeQueue("refresh");
    const std::vector<std::string> folders = {userFolder, systemFolder};
    // The block captures locals by reference, so it has to run before the test ends. kitty handles
    // https yet is passed as never lit.
    queue->async([&] { refreshKnownBrowsers(browsers, folders, {"kitty"}, runLoop); });
    runLoop.advanceBy(1.0);

    EXPECT_EQ(browsers.ids(), std::set<std::string>{"librewolf"}) << "the built-in ones not installed leave";
    browsers.withLock([&](KnownBrowsers::State& state) {
        EXPECT_FALSE(state.refreshing);
        EXPECT_GT(state.refreshedAt, 0.0);
    });

    // Uninstalled, or listed as never lit later: the browser leaves the set.
    writeEntry(systemFolder + "/firefox-esr.desktop", entry("x-scheme-handler/https;"));
    refreshKnownBrowsers(browsers, folders, {"librewolf", "kitty"}, runLoop);
    EXPECT_EQ(browsers.ids(), std::set<std::string>{"firefox-esr"});
    std::filesystem::remove(systemFolder + "/firefox-esr.desktop");
    // librewolf is still installed but excluded, so nothing qualifies. The set becomes empty
    // rather than falling back to the built-in ids.
    refreshKnownBrowsers(browsers, folders, {"librewolf", "kitty"}, runLoop);
    EXPECT_TRUE(browsers.ids().empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
