/*
 * Checks the autostart entry that starts the program at login: how its path is quoted for the Exec
 * line, and how the entry is written, read back and removed in a temporary folder. Both
 * execArgument and setEnabled return an optional, but nullopt means refusal in the first and
 * success in the second.
 */
#include "settings/LoginItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace login_item_test {

// Two layers of escaping add up: quoting puts a backslash before a quote, dollar, backtick or
// backslash, and the desktop file's string rules double each backslash. One backslash in the path
// thus becomes four. A percent sign is doubled because Exec would read it as a field code.
TEST(LoginItemTest, TheProgramPathIsOneQuotedArgumentWhateverItHolds) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/nokto", R"("/usr/bin/nokto")"},
        {"/home/a b/nokto", R"("/home/a b/nokto")"},
        {"/opt/100%/nokto", R"("/opt/100%%/nokto")"},
        {R"(/opt/say "hi"/nokto)", R"("/opt/say \\"hi\\"/nokto")"},
        {"/opt/$HOME/`x`/nokto", R"("/opt/\\$HOME/\\`x\\`/nokto")"},
        {R"(/opt/back\slash/nokto)", R"("/opt/back\\\\slash/nokto")"},
    };
    for (const auto& [path, exec] : cases)
        EXPECT_EQ(LoginItem::execArgument(path), exec) << path;
    // A line break would end the Exec line, so such a path is refused.
    EXPECT_EQ(LoginItem::execArgument("/opt/new\nline"), std::nullopt);
}

TEST(LoginItemTest, TheEntryIsReplacedNotWrittenThroughALinkAndHiddenCountsAsOff) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("login-item-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "autostart");
    const std::filesystem::path elsewhere = folder / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep me";
    // Writing through this link would overwrite elsewhere.txt, whose text is compared below.
    std::filesystem::create_symlink(elsewhere, folder / "autostart" / "nokto.desktop");

    LoginItem item((folder / "autostart").string(), "/usr/bin/nokto");
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.enabled());
    EXPECT_FALSE(std::filesystem::is_symlink(item.entryPath()));
    std::ifstream kept(elsewhere);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me") << "the link's target is left alone";

    std::ofstream(item.entryPath(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(item.enabled());
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_EQ(item.setEnabled(false), std::nullopt) << "removing an absent entry is no failure";
    std::filesystem::remove_all(folder);
}

} // namespace
} // anonymous namespace
} // namespace nokto
