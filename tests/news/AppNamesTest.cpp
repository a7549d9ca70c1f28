/*
 * Checks how an app identifier becomes a name to show and how apps are matched to watched entries.
 * AppNames asks the lookup it is given first, then its own table, and falls back to the
 * identifier; the lookup here is a lambda, so the apps installed on the machine do not matter.
 * Desktop entries are read from files written to a temporary folder.
 */
#include "news/AppIdentity.h"
#include "news/AppNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace app_names_test {

TEST(AppNamesTest, TableRowsAndTheIdentifierItselfForAnyOther) {
    // This lookup finds nothing, so the names come from the table. The last row differs from the
    // first only in its capital C: identifiers are compared with case.
    AppNames names([](const std::string&) { return std::nullopt; });
    const std::vector<std::pair<std::string, std::string>> cases{
        {"com.openai.codex", "ChatGPT"},   {"desktop.WhatsApp", "WhatsApp"}, {"org.telegram.desktop", "Telegram"},
        {"com.apple.MobileSMS", "Messages"}, {"com.todesktop.230313mzl4w4u92", "Cursor"},
        {"org.example.Unknown", "org.example.Unknown"}, {"com.openai.Codex", "com.openai.Codex"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(names.displayName(id), name) << id;
}

TEST(AppNamesTest, TheInstalledNameWinsAndEveryAnswerIsCached) {
    // The installed name is cleaned before use: ".app", the invisible mark U+200E and the trailing
    // space go, leaving "Codex Desk".
    std::map<std::string, std::string> installed{{"com.openai.codex", "Codex.app Desk\u200e "}};
    int asks = 0;
    AppNames names([&](const std::string& id) -> std::optional<std::string> {
        ++asks;
        auto it = installed.find(id);
        return it == installed.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    EXPECT_EQ(names.displayName("com.openai.codex"), "Codex Desk");
    EXPECT_EQ(names.displayName("org.example.Later"), "org.example.Later");
    installed["org.example.Later"] = "Later";
    EXPECT_EQ(names.displayName("org.example.Later"), "org.example.Later") << "cached";
    // Two identifiers, two lookups: the cache keeps the fallback answer too.
    EXPECT_EQ(asks, 2);
}

TEST(AppNamesTest, DesktopEntriesGiveTheLocalizedNameAndNeverAPath) {
    const auto root = std::filesystem::temp_directory_path() / "nokto-appnames-test";
    std::filesystem::create_directories(root / "a");
    std::filesystem::create_directories(root / "b");
    // Folder a comes first in the list, so its entry hides the one in b. Name=New belongs to
    // another group and must not replace Chat.
    std::ofstream(root / "a" / "org.example.Chat.desktop")
        << "[Desktop Entry]\nType=Application\nName=Chat\nName[es]=Charla\n[Desktop Action New]\nName=New\n";
    std::ofstream(root / "b" / "org.example.Chat.desktop") << "[Desktop Entry]\nName=Shadowed\n";
    // This file exists where "../secret" leads from folder a, so the empty answer below shows that
    // the identifier was refused, not that nothing was found.
    std::ofstream(root / "secret.desktop") << "[Desktop Entry]\nName=Secret\n";
    const std::vector<std::string> folders{(root / "a").string(), (root / "b").string()};
    EXPECT_EQ(desktopEntryName("org.example.Chat", folders, "en"), "Chat");
    EXPECT_EQ(desktopEntryName("org.example.Chat", folders, "es_ES.UTF-8"), "Charla");
    EXPECT_EQ(desktopEntryName("../secret", folders, "en"), std::nullopt);
    EXPECT_EQ(desktopEntryName("org.example.None", folders, "en"), std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(AppIdentityTest, WatchedAppsMatchByIdAliasAndKnownNames) {
    AppNames names([](const std::string&) { return std::nullopt; });
    const std::set<std::string> watched{"com.openai.codex", "net.whatsapp.WhatsApp"};
    struct Case {
        std::optional<std::string> id;
        std::optional<std::string> name;
        std::optional<std::string> match;
    };
    // The answer is the watched entry, not the identifier asked about: com.openai.chat gives
    // com.openai.codex. The name decides when the identifier is absent or unknown, with ".app",
    // invisible marks and case ignored.
    const std::vector<Case> cases{
        {"com.openai.chat", std::nullopt, "com.openai.codex"},
        {"org.example.x", "Codex.app", "com.openai.codex"},
        {"org.example.x", "\u200fCodex", "com.openai.codex"},
        {"desktop.WhatsApp", std::nullopt, "net.whatsapp.WhatsApp"},
        {std::nullopt, "whatsapp", "net.whatsapp.WhatsApp"},
        {"org.example.x", "Editor", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(matchWatchedApp(k.id, k.name, watched, names), k.match) << k.id.value_or("-") << k.name.value_or("-");
    EXPECT_EQ(matchWatchedApp("com.openai.codex", std::nullopt, {}, names), std::nullopt);

    const std::vector<RunningApp> running{{10, "com.openai.chat", "ChatGPT"}, {11, "org.x", "Codex"},
                                          {12, "org.y", "Editor"}};
    const auto found = appMatchKeys("com.openai.codex", running, names);
    // Stops the test on a wrong size, because the elements are indexed next. Pid 10 matches by its
    // identifier, 11 by its name alone.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pid, 10);
    EXPECT_EQ(found[1].pid, 11);
}

} // namespace
} // anonymous namespace
} // namespace nokto
