// End to end: a release tree whose launch check finds a newer build on the loopback update host offers it in
// the tray menu, and the menu's update item installs it in place and relaunches it.
#include "install/UpdateBuildSettings.h"
#include "install/UpdateManifest.h"
#include "support/install/LoopbackUpdateServer.h"
#include "support/install/UpdateFixtures.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/TrayHost.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

namespace nokto {
namespace {
namespace update_menu_x11_test {

namespace fs = std::filesystem;
using test::ProgramRun;
using testing::FixtureRelease;
using testing::ScratchFolder;

const std::string host = UpdateBuildSettings::updateHost();
// Where trayer sits: a strip at the top right of the 1280-wide test screen.
constexpr int trayLeft = 1280 - test::TrayHost::width, trayRight = 1280, trayBottom = test::TrayHost::height;

// A release tree holding the built front, program and transfer helper as a release ships them: `built` holds
// them without their debug sections (ProgramRun::installInto).
void writeReleaseTree(const std::string& tree, const FixtureRelease& release, const std::string& built) {
    testing::writeFixtureTree(tree, release);
    fs::copy(built, tree, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* executable : {"/bin/nokto", "/libexec/nokto/nokto", "/libexec/nokto/nokto-transfer"})
        chmod((tree + executable).c_str(), 0755);
    testing::signTree(tree, testing::testMakerKeyPath());
}

// The middle of the icon's bright pixels in the tray; none while there are too few to be the icon.
std::optional<std::pair<int, int>> trayIcon(XConnection& connection) {
    const Image shot = test::screenshot(connection);
    long count = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < trayBottom; ++y)
        for (int x = trayLeft; x < trayRight; ++x) {
            const std::uint32_t rgb = test::rgbAt(shot, x, y);
            if (((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    if (count <= 20)
        return std::nullopt;
    return std::pair{int(sumX / count), int(sumY / count)};
}

// The first process other than `old` that logged.
pid_t otherLoggingPid(const std::string& state, pid_t old) {
    for (const std::string& line : ProgramRun::logLines(state)) {
        const auto close = line.find("] ");
        if (line.empty() || line.front() != '[' || close == std::string::npos)
            continue;
        const pid_t pid = std::atoi(line.substr(1, close - 1).c_str());
        if (pid > 0 && pid != old)
            return pid;
    }
    return 0;
}

TEST(UpdateMenuX11Test, TheMenusUpdateItemInstallsTheOfferedUpdateAndRelaunches) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    if (!UpdateBuildSettings::testHooks() || testing::testMakerKeyPath().empty())
        GTEST_SKIP() << "not a test build";
    testing::LoopbackUpdateServer server(host);
    ASSERT_TRUE(server.running()) << "the loopback update server did not start";
    test::TrayHost tray;
    ASSERT_TRUE(tray.running());

    ScratchFolder scratch;
    const std::string tree = scratch / "apps/Nokto";
    const std::string built = scratch / "built";
    ASSERT_TRUE(ProgramRun::installInto(built));
    writeReleaseTree(tree, {"1.0.0", "10"}, built);
    writeReleaseTree(scratch / "release/Nokto", {"2.0.0", "50"}, built);
    const std::string archive = server.filesFolder() + "/Nokto-2.0.0.tar.gz";
    testing::writeTreeArchive(archive, scratch / "release/Nokto");
    const std::string bytes = testing::readFile(archive);
    testing::writeFile(server.filesFolder() + "/version.json",
                       encodeManifest({"2.0.0", 50, "https://" + host + "/files/Nokto-2.0.0.tar.gz",
                                       testing::sha256OfText(bytes), static_cast<std::int64_t>(bytes.size()),
                                       std::nullopt}));
    const std::string state = scratch / "state";
    fs::create_directories(scratch / "config/local.umbrafold");
    fs::create_directories(scratch / "tmp");
    testing::writeFile(scratch / "config/local.umbrafold/defaults.json",
                       R"({"onboarded": true, "moveToApplicationsOffered": true})");
    const std::map<std::string, std::string> environment{
        {"XDG_STATE_HOME", state},
        {"XDG_CONFIG_HOME", scratch / "config"},
        {"XDG_CACHE_HOME", scratch / "cache"},
        {"TMPDIR", scratch / "tmp"},
        {"NOKTO_TEST_UPDATE_CONNECT_TO", server.routeFor(host) + "," + server.routeFor("www." + host)},
        {"NOKTO_TEST_UPDATE_CA_FILE", server.caFile()},
    };
    // The relaunched copy inherits this environment.
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);
    unsetenv("NOKTO_TEST_UPDATE_INSTALL_AT_ONCE"); // the offer waits for the menu

    const std::string installed = tree + "/bin/nokto";
    char* argv[] = {const_cast<char*>(installed.c_str()), nullptr};
    pid_t old = -1;
    ASSERT_EQ(posix_spawn(&old, installed.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(test::waitUntil([&] { return ProgramRun::logged(state, "updater: available 2.0.0 (build 50)", old); }, 15))
        << "the launch check found no update";

    XConnection connection;
    std::optional<std::pair<int, int>> icon;
    ASSERT_TRUE(test::waitUntil([&] { return (icon = trayIcon(connection)).has_value(); }, 8)) << "no icon in the tray";
    ASSERT_EQ(test::run({"xdotool", "mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "3"}),
              0);
    test::waitUntil([] { return false; }, 0.5); // the menu opens
    // From the bottom, skipping what is disabled: Quit, Check for Updates…, Settings…, then the update item.
    ASSERT_EQ(test::run({"xdotool", "key", "--delay", "80", "Up", "Up", "Up", "Up"}), 0);
    test::waitUntil([] { return false; }, 0.3);
    test::keepScreenshot("update-menu-item.png");
    ASSERT_EQ(test::run({"xdotool", "key", "Return"}), 0);

    EXPECT_TRUE(test::waitUntil(
        [&] { return ProgramRun::logged(state, "updater: refreshing manifest before install (cached 2.0.0 build 50)", old); },
        5))
        << "the menu item did not start the install";
    EXPECT_EQ(ProgramRun::exitStatus(old, 20), 0) << "the old copy did not end";
    EXPECT_TRUE(ProgramRun::logged(state, "updater: installed 2.0.0 (build 50); relaunching", old));
    pid_t relaunched = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (relaunched = otherLoggingPid(state, old)) != 0; }, 10));
    EXPECT_NE(testing::readFile(tree + "/app-info.json").find("\"2.0.0\""), std::string::npos);

    kill(relaunched, SIGTERM);
    test::waitUntil([&] { return kill(relaunched, 0) != 0; }, 10);
    for (const auto& [name, value] : environment)
        unsetenv(name.c_str());
}

} // namespace
} // anonymous namespace
} // namespace nokto
