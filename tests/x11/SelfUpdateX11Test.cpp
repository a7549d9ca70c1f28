// End to end: a dedicated install tree in a temporary folder updates itself from the loopback update host
// through the check its launch schedules, and the new version runs from the same path.
#include "install/UpdateBuildSettings.h"
#include "install/UpdateManifest.h"
#include "support/install/LoopbackUpdateServer.h"
#include "support/install/UpdateFixtures.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace nokto {
namespace {
namespace self_update_x11_test {

namespace fs = std::filesystem;
using testing::FixtureRelease;
using testing::ScratchFolder;

const std::string host = UpdateBuildSettings::updateHost();

// A release tree holding the built front, program and transfer helper as a release ships them: `built` holds
// them without their debug sections (ProgramRun::installInto).
void writeReleaseTree(const std::string& tree, const FixtureRelease& release, const std::string& built) {
    testing::writeFixtureTree(tree, release);
    fs::copy(built, tree, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* executable : {"/bin/nokto", "/libexec/nokto/nokto", "/libexec/nokto/nokto-transfer"})
        chmod((tree + executable).c_str(), 0755);
    testing::signTree(tree, testing::testMakerKeyPath());
}

// The pid of the first process other than `old` that logged.
pid_t otherLoggingPid(const std::string& state, pid_t old) {
    for (const std::string& line : test::ProgramRun::logLines(state)) {
        const auto close = line.find("] ");
        if (line.empty() || line.front() != '[' || close == std::string::npos)
            continue;
        const pid_t pid = std::atoi(line.substr(1, close - 1).c_str());
        if (pid > 0 && pid != old)
            return pid;
    }
    return 0;
}

// Gone, or a zombie no one reaped yet.
bool processEnded(pid_t pid) {
    const std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

TEST(SelfUpdateX11Test, TheLaunchCheckInstallsTheNewVersionInPlaceAndRelaunchesIt) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    if (!UpdateBuildSettings::testHooks() || testing::testMakerKeyPath().empty())
        GTEST_SKIP() << "not a test build";
    testing::LoopbackUpdateServer server(host);
    ASSERT_TRUE(server.running()) << "the loopback update server did not start";

    ScratchFolder scratch;
    const std::string apps = scratch / "apps";
    const std::string tree = apps + "/Nokto";
    const std::string built = scratch / "built";
    ASSERT_TRUE(test::ProgramRun::installInto(built));
    writeReleaseTree(tree, {"1.0.0", "10"}, built);
    fs::create_directories(apps + "/.nokto-update-stage-LEFT-BY-A-CRASH/Nokto");

    writeReleaseTree(scratch / "release/Nokto", {"2.0.0", "50"}, built);
    const std::string archive = server.filesFolder() + "/Nokto-2.0.0.tar.gz";
    testing::writeTreeArchive(archive, scratch / "release/Nokto");
    const std::string bytes = testing::readFile(archive);
    testing::writeFile(server.filesFolder() + "/version.json",
                       encodeManifest({"2.0.0", 50, "https://" + host + "/files/Nokto-2.0.0.tar.gz",
                                       testing::sha256OfText(bytes), static_cast<std::int64_t>(bytes.size()),
                                       std::nullopt}));

    const std::string state = scratch / "state";
    fs::create_directories(scratch / "tmp");
    const std::map<std::string, std::string> environment{
        {"XDG_STATE_HOME", state},
        {"XDG_CONFIG_HOME", scratch / "config"},
        {"XDG_CACHE_HOME", scratch / "cache"},
        {"XDG_DATA_HOME", scratch / "data"},
        {"TMPDIR", scratch / "tmp"},
        {"NOKTO_TEST_UPDATE_CONNECT_TO", server.routeFor(host) + "," + server.routeFor("www." + host)},
        {"NOKTO_TEST_UPDATE_CA_FILE", server.caFile()},
        {"NOKTO_TEST_UPDATE_INSTALL_AT_ONCE", "1"},
    };
    // Environment goes to the relaunched copy too: it inherits this one's.
    for (const auto& [name, value] : environment)
        setenv(name.c_str(), value.c_str(), 1);

    const std::string installed = tree + "/bin/nokto";
    char* argv[] = {const_cast<char*>(installed.c_str()), nullptr};
    pid_t old = -1;
    ASSERT_EQ(posix_spawn(&old, installed.c_str(), nullptr, nullptr, argv, environ), 0);

    // The stale stage goes at launch.
    EXPECT_TRUE(test::waitUntil([&] { return !fs::exists(apps + "/.nokto-update-stage-LEFT-BY-A-CRASH"); }, 5));
    // The old copy installs and ends by itself; a new one logs from the same path.
    EXPECT_EQ(test::ProgramRun::exitStatus(old, 15), 0) << "the old copy did not end";
    EXPECT_TRUE(test::ProgramRun::logged(state, "updater: replaced bundle at " + tree + " with 2.0.0 (build 50)", old));
    EXPECT_TRUE(test::ProgramRun::logged(state, "updater: installed 2.0.0 (build 50); relaunching", old));
    pid_t relaunched = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (relaunched = otherLoggingPid(state, old)) != 0; }, 10));
    char exe[4096] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(relaunched) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), tree + "/libexec/nokto/nokto");
    EXPECT_NE(testing::readFile(tree + "/app-info.json").find("\"2.0.0\""), std::string::npos);

    const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
    fs::create_directories(shots);
    test::run({"import", "-window", "root", shots + "/self-update-relaunched.png"});

    // Nothing of the update is left: beside the tree, and in the temporary folder; the replaced tree is in
    // the Trash with its info file.
    EXPECT_EQ(testing::namesIn(apps), std::vector<std::string>{"Nokto"});
    EXPECT_NE(testing::readFile(scratch / "data/Trash/files/Nokto/app-info.json").find("\"1.0.0\""), std::string::npos);
    EXPECT_NE(testing::readFile(scratch / "data/Trash/info/Nokto.trashinfo").find("Path="), std::string::npos);
    for (const std::string& name : testing::namesIn(scratch / "tmp"))
        EXPECT_EQ(name.rfind("nokto-update-", 0), std::string::npos) << name;

    kill(relaunched, SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return processEnded(relaunched); }, 10));
    for (const auto& [name, value] : environment)
        unsetenv(name.c_str());
}

} // namespace
} // anonymous namespace
} // namespace nokto
