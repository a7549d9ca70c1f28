#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SettingsTable.h"
#include "settings/AppLists.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace app_lists_test {

using Ids = std::vector<std::string>;

class AppListsTest : public ::testing::Test {
protected:
    SimRunLoop loop;
    SimDefaults defaults{loop};

    std::string stored(const char* key) { return defaults.value(key).asString().value_or("<none>"); }
};

TEST_F(AppListsTest, ListsReadInOrderAndSaveWithoutRepeatsOrEmptyLines) {
    defaults.set("alwaysLitApps", Value("org.gnome.gedit\n firefox\n\norg.gnome.gedit\n"));
    EXPECT_EQ(settings::alwaysLitApps.lines(defaults), (Ids{"org.gnome.gedit", " firefox", "org.gnome.gedit"}));
    appLists::save(defaults, settings::alwaysLitApps, settings::alwaysLitApps.lines(defaults));
    EXPECT_EQ(stored("alwaysLitApps"), "org.gnome.gedit\n firefox");

    const auto store = [](Defaults& d, const Ids& ids) { appLists::save(d, settings::alwaysLitApps, ids); };
    appLists::add(defaults, settings::alwaysLitApps, {"vlc", "org.gnome.gedit"}, store);
    EXPECT_EQ(stored("alwaysLitApps"), "org.gnome.gedit\n firefox\nvlc");
    defaults.set("alwaysLitApps", Value("vlc\nmpv\nvlc"));
    appLists::remove(defaults, settings::alwaysLitApps, "vlc", store);
    EXPECT_EQ(stored("alwaysLitApps"), "mpv");
}

// Saving one list takes its apps out of the other, with every other member of their same-app groups, and
// leaves the other list's text alone when nothing had to go.
TEST_F(AppListsTest, AnAppIsNeverInBothListsAfterAnEdit) {
    struct Case {
        const char* name;
        bool always;
        Ids chosen;
        const char* otherBefore;
        const char* otherAfter;
    };
    const std::vector<Case> cases{
        {"same id moves", true, {"vlc"}, "mpv\nvlc\n", "mpv"},
        {"another member of the group", true, {"com.tdesktop.Telegram"}, "org.telegram.desktop\nmpv", "mpv"},
        {"mirror", false, {"desktop.WhatsApp", "mpv"}, "net.whatsapp.WhatsApp\nvlc", "vlc"},
        {"nothing to remove keeps the text", true, {"vlc"}, "mpv\n\nmpv\n", "mpv\n\nmpv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* list = c.always ? "alwaysLitApps" : "neverKeepLitApps";
        const char* other = c.always ? "neverKeepLitApps" : "alwaysLitApps";
        defaults.set(other, Value(c.otherBefore));
        c.always ? appLists::saveAlwaysLit(defaults, c.chosen) : appLists::saveNeverLit(defaults, c.chosen);
        EXPECT_EQ(stored(list), c.chosen.size() == 1 ? c.chosen[0] : c.chosen[0] + "\n" + c.chosen[1]);
        EXPECT_EQ(stored(other), c.otherAfter);
    }
}

TEST_F(AppListsTest, TheAddAppMenuOffersEachAppOnceSortedByName) {
    appLists::MenuSources sources;
    sources.ownPid = 4242;
    sources.running = {
        {10, "vlc", "VLC", "", 0, ActivationPolicy::regular},
        {11, "tray-helper", "Helper", "", 0, ActivationPolicy::accessory},
        {4242, "local.umbrafold", "Nokto", "", 0, ActivationPolicy::regular},
        {12, "", "No id", "", 0, ActivationPolicy::regular},
        {13, "desktop.WhatsApp", "WhatsApp", "", 0, ActivationPolicy::regular},
    };
    sources.installed = {"vlc", "net.whatsapp.WhatsApp", "local.umbrafold", "org.telegram.desktop",
                         "com.tdesktop.Telegram", "abiword", "Zed", "zed.alt"};
    const std::map<std::string, std::string> names{
        {"vlc", "VLC media player"}, {"desktop.WhatsApp", "WhatsApp"},   {"local.umbrafold", "Nokto"},
        {"org.telegram.desktop", "Telegram"}, {"abiword", "AbiWord"}, {"Zed", "zed"}, {"zed.alt", "Zed"}};
    sources.shownName = [&](const std::string& id) { return names.at(id); };

    EXPECT_EQ(appLists::addAppMenuIDs({}, sources),
              (Ids{"abiword", "local.umbrafold", "org.telegram.desktop", "vlc", "desktop.WhatsApp", "Zed", "zed.alt"}));
    // An app in the list is not offered, nor any member of its group.
    EXPECT_EQ(appLists::addAppMenuIDs({"com.tdesktop.Telegram", "vlc", "net.whatsapp.WhatsApp"}, sources),
              (Ids{"abiword", "local.umbrafold", "Zed", "zed.alt"}));
}

// One app however its desktop names it: ids that differ only in case, same-app groups, and a Flatpak id with
// the package name it ends in; unrelated ids and two reverse-domain ids with the same last part stay apart.
TEST(AppListsSameAppTest, IdsOfOneAppGatherInOneEntry) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"discord", "Discord", true},
        {"com.slack.Slack", "slack", true},
        {"slack", "com.slack.Slack", true},
        {"org.telegram.desktop", "com.tdesktop.Telegram", true},
        {"com.discordapp.Discord", "com.hnc.Discord", true},
        {"ORG.TELEGRAM.DESKTOP", "ru.keepcoder.Telegram", true},
        {"org.example.Editor", "org.other.Editor", false},
        {"slack", "discord", false},
        {"com.slack", "slack", false}, // two parts: not a Flatpak id
    };
    for (const Case& c : cases)
        EXPECT_EQ(appLists::sameApp(c.a, c.b), c.same) << c.a << " / " << c.b;

    EXPECT_EQ(appLists::appsOf({"com.slack.Slack", "discord", "slack", "Discord", "org.example.Editor"}),
              (std::vector<std::vector<std::string>>{{"com.slack.Slack", "slack"}, {"discord", "Discord"},
                                                     {"org.example.Editor"}}));
    // An id that names two apps seen apart so far joins them, at the first one's place.
    EXPECT_EQ(appLists::appsOf({"org.example.Chat", "com.other.chat", "chat"}),
              (std::vector<std::vector<std::string>>{{"org.example.Chat", "com.other.chat", "chat"}}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
