// End to end: install trees in a temporary folder update themselves from the loopback update host through
// the check their launch schedules. A dedicated tree is replaced in place and the new version runs from the
// same path; a release unpacked into a folder of the user's is never replaced, and what an interrupted update
// left is never deleted at the next start.
#include "install/MadeFolders.h"
#include "install/UpdateBuildSettings.h"
#include "install/UpdateManifest.h"
#include "support/install/LoopbackUpdateServer.h"
#include "support/install/UpdateFixtures.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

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

// Files of the user's, by path below the folder they are written into.
const std::map<std::string, std::string> usersFiles{
    {"taxes-2024.pdf", "%PDF-1.7 the user's own"},
    {"photos/holiday.jpg", std::string("\xff\xd8\xff\xe0 binary \0 bytes", 21)},
    {".hidden-notes", "also the user's"},
};

void writeUsersFiles(const std::string& folder) {
    for (const auto& [path, bytes] : usersFiles)
        testing::writeFile(folder + "/" + path, bytes);
}

// Every file of the user's is at its own path below `folder`, byte for byte.
void expectUsersFilesIn(const std::string& folder) {
    for (const auto& [path, bytes] : usersFiles)
        EXPECT_EQ(testing::readFile(folder + "/" + path), bytes) << folder + "/" + path;
}

// The loopback update host offering 2.0.0 (build 50), the built program, and the environment every copy
// started here runs in (the relaunched copy inherits it from this process).
class SelfUpdateX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        if (!UpdateBuildSettings::testHooks() || testing::testMakerKeyPath().empty())
            GTEST_SKIP() << "not a test build";
        server.emplace(host);
        ASSERT_TRUE(server->running()) << "the loopback update server did not start";
        ASSERT_TRUE(test::ProgramRun::installInto(built));

        writeReleaseTree(scratch / "release/Nokto", {"2.0.0", "50"}, built);
        const std::string archive = server->filesFolder() + "/Nokto-2.0.0.tar.gz";
        testing::writeTreeArchive(archive, scratch / "release/Nokto");
        const std::string bytes = testing::readFile(archive);
        testing::writeFile(server->filesFolder() + "/version.json",
                           encodeManifest({"2.0.0", 50, "https://" + host + "/files/Nokto-2.0.0.tar.gz",
                                           testing::sha256OfText(bytes), static_cast<std::int64_t>(bytes.size()),
                                           std::nullopt}));

        fs::create_directories(scratch / "tmp");
        fs::create_directories(home);
        // What the program opens is noted instead of shown: no file manager or browser comes up on the display.
        testing::writeFile(scratch / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n", 0755);
        environment = {
            {"PATH", scratch / "bin" + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
            {"HOME", home},
            {"XDG_STATE_HOME", state},
            {"XDG_CONFIG_HOME", scratch / "config"},
            {"XDG_CACHE_HOME", scratch / "cache"},
            {"XDG_DATA_HOME", scratch / "data"},
            {"TMPDIR", scratch / "tmp"},
            {"NOKTO_TEST_UPDATE_CONNECT_TO", server->routeFor(host) + "," + server->routeFor("www." + host)},
            {"NOKTO_TEST_UPDATE_CA_FILE", server->caFile()},
            {"NOKTO_TEST_UPDATE_INSTALL_AT_ONCE", "1"},
        };
        for (const auto& [name, value] : environment) {
            if (const char* before = std::getenv(name.c_str()))
                saved[name] = before;
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    void TearDown() override {
        for (const pid_t pid : started)
            if (!processEnded(pid)) {
                kill(pid, SIGTERM);
                EXPECT_TRUE(test::waitUntil([&] { return processEnded(pid); }, 10));
            }
        for (const auto& [name, value] : environment) {
            if (saved.count(name))
                setenv(name.c_str(), saved[name].c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    pid_t launch(const std::string& tree) {
        const std::string executable = tree + "/bin/nokto";
        char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv, environ), 0);
        started.push_back(pid);
        return pid;
    }

    bool logged(const std::string& line, pid_t pid = 0) const { return test::ProgramRun::logged(state, line, pid); }
    void screenshot(const std::string& name) const {
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        fs::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/" + name + ".png"});
    }
    // Runs release 1.0.0 unpacked into `folder` beside the user's files while 2.0.0 is offered: the copy
    // keeps running, says why it replaced nothing, and every file stays as it was.
    void expectLeftAsItIs(const std::string& folder, const std::string& reasonStart) {
        writeReleaseTree(folder, {"1.0.0", "10"}, built);
        writeUsersFiles(folder);
        const std::string appInfo = testing::readFile(folder + "/app-info.json");

        const pid_t copy = launch(folder);
        ASSERT_TRUE(test::waitUntil(
            [&] { return logged("updater: not replacing ", copy) || logged("updater: replaced bundle", copy); }, 20))
            << test::ProgramRun::logText(state);
        EXPECT_TRUE(logged("updater: not replacing " + folder + ", which is not a folder of Nokto's own (" +
                               reasonStart,
                           copy))
            << test::ProgramRun::logText(state);
        EXPECT_FALSE(logged("updater: replaced bundle"));
        if (test::ProgramRun::stillRuns(copy)) {
            EXPECT_EQ(test::ProgramRun::stop(copy), 0);
        } else {
            ADD_FAILURE() << "the copy replaced the folder and ended";
            pid_t relaunched = 0;
            if (test::waitUntil([&] { return (relaunched = otherLoggingPid(state, copy)) != 0; }, 10))
                test::ProgramRun::stop(relaunched);
        }

        expectUsersFilesIn(folder);
        EXPECT_EQ(testing::readFile(folder + "/app-info.json"), appInfo);
        // The verified archive waits in a private folder, which was opened for the user.
        const std::string url = testing::readFile(opened);
        const std::string prefix = "file://" + scratch / "tmp/nokto-installer-";
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        EXPECT_TRUE(fs::exists(url.substr(7, url.size() - 8) + "/Nokto-2.0.0.tar.gz")) << url;
        for (const std::string& name : testing::namesIn(fs::path(folder).parent_path()))
            EXPECT_EQ(name.rfind(".nokto-update-stage-", 0), std::string::npos) << name;
        EXPECT_FALSE(fs::exists(trash + "/files"));
    }
    // A case of a table starts as the first: no settings (so the launch check is due), log, Trash or home.
    void startAfresh() const {
        for (const std::string& folder :
             {state, trash, home, opened, scratch / "config", scratch / "cache", scratch / "tmp"})
            fs::remove_all(folder);
        fs::create_directories(home);
        fs::create_directories(scratch / "tmp");
    }
    // Makes the Trash refuse everything, as a file standing where its folder should be does.
    // A folder of the program's own, recorded in its state folder and marked, as an update or a move makes it.
    std::string makeAsTheProgramDoes(const std::string& folder) const {
        const MadeFolders made(state + "/local.umbrafold");
        const std::string token = made.record(folder);
        fs::create_directories(folder);
        made.mark(folder, token);
        return folder;
    }

    void breakTheTrash() const { testing::writeFile(scratch / "data/Trash", "not a folder"); }

    ScratchFolder scratch;
    std::optional<testing::LoopbackUpdateServer> server;
    const std::string built = scratch / "built";
    const std::string home = scratch / "home";
    const std::string state = scratch / "state";
    const std::string trash = scratch / "data/Trash";
    const std::string opened = scratch / "opened-urls";
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> saved;
    std::vector<pid_t> started;
};

TEST_F(SelfUpdateX11Test, TheLaunchCheckInstallsTheNewVersionInPlaceAndRelaunchesIt) {
    const std::string apps = scratch / "apps";
    const std::string tree = apps + "/Nokto";
    writeReleaseTree(tree, {"1.0.0", "10"}, built);
    makeAsTheProgramDoes(apps + "/.nokto-update-stage-LEFT-BY-A-CRASH");
    fs::create_directories(apps + "/.nokto-update-stage-LEFT-BY-A-CRASH/Nokto");

    const pid_t old = launch(tree);

    // The stale stage, which holds nothing, goes at launch.
    EXPECT_TRUE(test::waitUntil([&] { return !fs::exists(apps + "/.nokto-update-stage-LEFT-BY-A-CRASH"); }, 5));
    // The old copy installs and ends by itself; a new one logs from the same path.
    EXPECT_EQ(test::ProgramRun::exitStatus(old, 15), 0) << "the old copy did not end";
    EXPECT_TRUE(logged("updater: replaced bundle at " + tree + " with 2.0.0 (build 50)", old));
    EXPECT_TRUE(logged("updater: the previous version moved to the Trash as \"Nokto 1.0.0\"", old));
    EXPECT_TRUE(logged("updater: installed 2.0.0 (build 50); relaunching", old));
    pid_t relaunched = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (relaunched = otherLoggingPid(state, old)) != 0; }, 10));
    started.push_back(relaunched);
    char exe[4096] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(relaunched) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), tree + "/libexec/nokto/nokto");
    EXPECT_NE(testing::readFile(tree + "/app-info.json").find("\"2.0.0\""), std::string::npos);
    screenshot("self-update-relaunched");

    // Nothing of the update is left: beside the tree, and in the temporary folder; the replaced tree is in
    // the Trash under its version's name, to be restored beside the new one.
    EXPECT_EQ(testing::namesIn(apps), std::vector<std::string>{"Nokto"});
    EXPECT_NE(testing::readFile(trash + "/files/Nokto 1.0.0/app-info.json").find("\"1.0.0\""), std::string::npos);
    EXPECT_NE(testing::readFile(trash + "/info/Nokto 1.0.0.trashinfo").find("Path=" + apps + "/Nokto%201.0.0"),
              std::string::npos);
    for (const std::string& name : testing::namesIn(scratch / "tmp"))
        EXPECT_EQ(name.rfind("nokto-update-", 0), std::string::npos) << name;
}

// A release unpacked flat into a folder that also holds the user's files (Downloads), or into the home
// folder itself, is not the release's own: the update leaves every file where it is, byte for byte, and
// hands over the verified archive instead. The Trash, working or not, never comes into it.
TEST_F(SelfUpdateX11Test, AReleaseUnpackedAmongTheUsersFilesIsNeverReplaced) {
    for (const bool trashRefuses : {false, true}) {
        SCOPED_TRACE(trashRefuses ? "the Trash refusing" : "the Trash working");
        startAfresh();
        if (trashRefuses)
            breakTheTrash();
        // Which file of the user's the log names first depends on the folder's order.
        expectLeftAsItIs(home + "/Downloads", "it also holds \"");
    }
}

TEST_F(SelfUpdateX11Test, AReleaseUnpackedIntoTheHomeFolderIsNeverReplaced) {
    expectLeftAsItIs(home, "it is the home folder); opened the folder of the verified archive");
}

// An update killed after its swap leaves the replaced tree in its stage; builds before the release-own check
// swapped out whole folders of the user's that way. The next start never deletes such a tree: it goes to the
// Trash whole under its version's name, or, when the Trash refuses it, stays beside the installed tree under
// that name. A killed download in the temporary folder and a killed move's folder go too, their replaced copy
// to the Trash.
TEST_F(SelfUpdateX11Test, WhatAKilledUpdateLeftIsNeverDeletedAtTheNextStart) {
    for (const bool trashRefuses : {false, true}) {
        SCOPED_TRACE(trashRefuses ? "the Trash refusing" : "the Trash working");
        startAfresh();
        if (trashRefuses)
            breakTheTrash();
        // As the killed copy left it: the new tree in place, the previous one (the user's folder) in the stage.
        const std::string tree = home + "/Downloads";
        writeReleaseTree(tree, {"2.0.0", "50"}, built);
        const std::string stage = makeAsTheProgramDoes(home + "/.nokto-update-stage-0A1B2C3D-KILLED");
        writeReleaseTree(stage + "/Nokto", {"1.0.0", "10"}, built);
        writeUsersFiles(stage + "/Nokto");
        const std::string download = makeAsTheProgramDoes(scratch / "tmp/nokto-update-0A1B2C3D-KILLED");
        testing::writeFile(download + "/download.part", std::string(1 << 20, 'x'));
        const std::string handoff = makeAsTheProgramDoes(home + "/Applications/.oled-move-0A1B2C3D-KILLED");
        writeReleaseTree(handoff + "/previous.app", {"0.9.0", "5"}, built);

        const pid_t copy = launch(tree);
        // The clean-up is done once the stage is gone and the move's folder is logged (it comes last).
        ASSERT_TRUE(test::waitUntil([&] { return !fs::exists(stage); }, 20)) << test::ProgramRun::logText(state);
        EXPECT_TRUE(test::waitUntil([&] { return logged("install clean-up: " + handoff, copy); }, 5));
        EXPECT_EQ(test::ProgramRun::stop(copy), 0);

        const std::string kept = trashRefuses ? home + "/Nokto 1.0.0" : trash + "/files/Nokto 1.0.0";
        expectUsersFilesIn(kept);
        EXPECT_NE(testing::readFile(kept + "/app-info.json").find("\"1.0.0\""), std::string::npos);
        EXPECT_FALSE(fs::exists(stage));
        EXPECT_FALSE(fs::exists(download));
        EXPECT_FALSE(fs::exists(handoff));
        if (trashRefuses) {
            EXPECT_TRUE(logged("install clean-up: " + stage + " removed; the tree \"Nokto\" stays at " + kept +
                               ": the Trash refused it (",
                               copy));
            EXPECT_TRUE(fs::exists(home + "/Applications/Nokto 0.9.0/app-info.json"));
        } else {
            EXPECT_NE(testing::readFile(trash + "/info/Nokto 1.0.0.trashinfo").find("Path=" + home + "/Nokto%201.0.0"),
                      std::string::npos);
            EXPECT_TRUE(fs::exists(trash + "/files/Nokto 0.9.0/app-info.json"));
        }
        EXPECT_NE(testing::readFile(tree + "/app-info.json").find("\"2.0.0\""), std::string::npos);
    }
}

} // namespace self_update_x11_test
} // namespace
} // namespace nokto
