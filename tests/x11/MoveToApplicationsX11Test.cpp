// End to end with two real processes: an install tree in a temporary Downloads folder offers to move
// itself, the offer is answered "Move" with the keyboard, and the moved copy takes over from the
// applications folder while the source quits into the Trash. The system applications folder is a
// temporary folder bound over /opt in a mount namespace of the programs' own, so nothing real is touched.
#include "support/install/UpdateFixtures.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fcntl.h>
#include <spawn.h>

namespace nokto {
namespace {
namespace move_to_applications_x11_test {

namespace fs = std::filesystem;
using test::ProgramRun;

class MoveToApplicationsX11Test : public ::testing::Test {
public:
    testing::ScratchFolder scratch;
    std::string home = scratch / "home";
    std::string source = home + "/Downloads/Nokto";
    std::string opt = scratch / "opt";
    std::string state = home + "/.local/state";
    std::map<std::string, std::string> environment;

    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        if (test::run({"unshare", "--mount", "--propagation", "private", "sh", "-c", "mount --bind \"$0\" /opt",
                       scratch.path()}) != 0)
            GTEST_SKIP() << "mounting in a mount namespace is refused here";
        writeReleaseTree(source);
        fs::create_directories(opt);
        fs::create_directories(scratch / "tmp");
        fs::create_directories(home + "/.config/autostart");
        fs::create_directories(home + "/.config/local.umbrafold");
        // No first-launch tour: its window would stand in front of the offer.
        testing::writeFile(home + "/.config/local.umbrafold/defaults.json", R"({"onboarded": true})");
        testing::writeFile(home + "/.config/autostart/nokto.desktop",
                           "[Desktop Entry]\nType=Application\nName=Nokto\nExec=nokto\n");
        environment = {{"HOME", home},
                       {"XDG_STATE_HOME", state},
                       {"XDG_CONFIG_HOME", home + "/.config"},
                       {"XDG_CACHE_HOME", home + "/.cache"},
                       {"XDG_DATA_HOME", home + "/.local/share"},
                       {"TMPDIR", scratch / "tmp"}};
    }

    // A release's own tree holding the built program, signed as the release build signs it.
    static void writeReleaseTree(const std::string& tree) {
        testing::writeFixtureTree(tree, {"1.0.0", "10"});
        ASSERT_TRUE(ProgramRun::installInto(tree));
        testing::signTree(tree, testing::testMakerKeyPath());
    }

    // Starts the source copy in a mount namespace where `opt` stands at /opt (with `mountOptions` added).
    pid_t startSource(const std::string& mountOptions) {
        std::string script = "mount --bind \"$0\" /opt";
        if (!mountOptions.empty())
            script += " && mount -o remount,bind," + mountOptions + " /opt";
        script += " && exec \"$1\"";
        std::vector<std::string> words{"unshare", "--mount", "--propagation", "private", "sh", "-c", script, opt,
                                       source + "/bin/nokto"};
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!environment.count(text.substr(0, text.find('='))))
                env.push_back(text);
        }
        for (const auto& [name, value] : environment)
            env.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // Its output goes to a file: a copy left running must not hold the test runner's pipe open.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = scratch / "source-output.txt";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "unshare", &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }

    // Every copy a test started, and the moved copy, end with the test whatever it asserted.
    void TearDown() override {
        if (const pid_t moved = movedPid(); moved > 0)
            started.push_back(moved);
        for (pid_t pid : started)
            if (ProgramRun::stillRuns(pid) || ::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                waitpid(pid, nullptr, WNOHANG);
            }
    }

    std::vector<pid_t> started;

    bool alertShown() { return test::run({"xdotool", "search", "--onlyvisible", "--name", "^Nokto$"}) == 0; }
    void pressReturnOnAlert() {
        test::run({"xdotool", "search", "--onlyvisible", "--name", "^Nokto$", "windowactivate", "--sync"});
        test::run({"xdotool", "key", "Return"});
    }
    bool logged(const std::string& prefix, pid_t pid = 0) { return ProgramRun::logged(state, prefix, pid); }
    pid_t movedPid() {
        for (const std::string& line : ProgramRun::logLines(state)) {
            const std::string marker = "move to Applications: open returned pid ";
            const auto at = line.find(marker);
            if (at != std::string::npos)
                return std::atoi(line.c_str() + at + marker.size());
        }
        return 0;
    }
    std::vector<std::string> stagingFolders() {
        std::vector<std::string> out;
        for (const std::string& name : testing::namesIn(opt))
            if (name.rfind(".oled-move-", 0) == 0)
                out.push_back(name);
        return out;
    }
};

TEST_F(MoveToApplicationsX11Test, MoveHandsOverToTheCopyInTheApplicationsFolder) {
    const pid_t sourcePid = startSource("");
    ASSERT_GT(sourcePid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return alertShown(); }, 15)) << "the offer did not show";
    test::keepScreenshot("move-offer.png");
    pressReturnOnAlert();

    EXPECT_EQ(ProgramRun::exitStatus(sourcePid, 20), 0) << "the source did not quit";
    pid_t moved = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (moved = movedPid()) != 0; }, 5));
    EXPECT_TRUE(test::waitUntil([&] { return !fs::exists(source); }, 15)) << "the source was not trashed";
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/Nokto/app-info.json"));
    EXPECT_TRUE(test::waitUntil([&] { return stagingFolders().empty(); }, 5));
    EXPECT_TRUE(fs::exists(opt + "/Nokto/bin/nokto"));
    char exe[4096] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(moved) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), "/opt/Nokto/libexec/nokto/nokto") << "the moved copy runs from the applications folder";

    EXPECT_TRUE(logged("staged Move to /opt/Nokto; waiting for the destination's explicit handoff acknowledgment",
                       sourcePid));
    EXPECT_TRUE(logged("move to Applications: destination acknowledged (pid " + std::to_string(moved) +
                           "); this one quits",
                       sourcePid));
    EXPECT_FALSE(logged("move handoff rejected"));
    // The entries are pointed right after the handoff folder goes, the login entry last.
    const std::string movedExec = "Exec=\"/opt/Nokto/bin/nokto\"";
    EXPECT_TRUE(test::waitUntil(
        [&] { return testing::readFile(home + "/.config/autostart/nokto.desktop").find(movedExec) != std::string::npos; },
        5));
    EXPECT_NE(testing::readFile(home + "/.local/share/applications/nokto.desktop").find(movedExec + " %u"),
              std::string::npos);
    EXPECT_EQ(kill(moved, 0), 0) << "the moved copy runs on";
    kill(moved, SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return kill(moved, 0) != 0; }, 10));
}

TEST_F(MoveToApplicationsX11Test, AMovedCopyThatCannotStartIsRolledBackAndTheFailureShows) {
    const pid_t sourcePid = startSource("noexec");
    ASSERT_GT(sourcePid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return alertShown(); }, 15)) << "the offer did not show";
    pressReturnOnAlert();

    ASSERT_TRUE(test::waitUntil([&] { return logged("move to Applications failed: ", sourcePid); }, 15));
    ASSERT_TRUE(test::waitUntil([&] { return alertShown(); }, 5)) << "the failure alert did not show";
    test::keepScreenshot("move-failed-alert.png");
    EXPECT_FALSE(fs::exists(opt + "/Nokto")) << "the copy is withdrawn";
    EXPECT_TRUE(stagingFolders().empty());
    EXPECT_TRUE(fs::exists(source + "/bin/nokto"));
    EXPECT_TRUE(ProgramRun::stillRuns(sourcePid)) << "the source keeps running";
    ProgramRun::stop(sourcePid);
}

// A folder of the user's with the program's name at the destination is left exactly as it is: the moved
// copy takes the free name beside it, and every one of the user's files is there byte for byte.
TEST_F(MoveToApplicationsX11Test, AUserFolderOfTheSameNameAtTheDestinationIsKeptByteForByte) {
    testing::writeFile(opt + "/Nokto/precious.txt", "my notes\n");
    testing::writeFile(opt + "/Nokto/project/file.txt", std::string("\0\x01binary\xff", 10));
    const auto before = testing::snapshotOf(opt + "/Nokto");
    const pid_t sourcePid = startSource("");
    ASSERT_GT(sourcePid, 0);
    ASSERT_TRUE(test::waitUntil([&] { return alertShown(); }, 15)) << "the offer did not show";
    pressReturnOnAlert();

    EXPECT_EQ(ProgramRun::exitStatus(sourcePid, 20), 0) << "the source did not quit";
    pid_t moved = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (moved = movedPid()) != 0; }, 5));
    EXPECT_TRUE(test::waitUntil([&] { return stagingFolders().empty(); }, 15));
    test::keepScreenshot("move-beside-user-folder.png");
    char exe[4096] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(moved) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), "/opt/Nokto 2/libexec/nokto/nokto");
    EXPECT_EQ(testing::snapshotOf(opt + "/Nokto"), before) << "the user's folder is untouched";
    EXPECT_EQ(testing::namesIn(opt), (std::vector<std::string>{"Nokto", "Nokto 2"}));
    kill(moved, SIGTERM);
    EXPECT_TRUE(test::waitUntil([&] { return kill(moved, 0) != 0; }, 10));
}

// A release unpacked flat into a folder with other files, and the home folder as the tree, are never
// offered the move: the log says why and nothing anywhere moves.
TEST_F(MoveToApplicationsX11Test, AFolderThatIsNotTheReleasesOwnIsNotMoved) {
    struct Case {
        const char* name;
        std::string tree;
        std::string why;
    };
    const std::string downloads = home + "/Downloads";
    const std::vector<Case> cases{
        {"flat into Downloads", downloads,
         "the folder also holds files that are not part of Nokto, such as \"holiday.jpg\"."},
        {"the home folder", home, "it is your home folder, not a folder of its own."},
    };
    fs::remove_all(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeReleaseTree(c.tree);
        testing::writeFile(downloads + "/holiday.jpg", "photo");
        source = c.tree;
        const auto before = testing::snapshotOf(downloads);
        const pid_t sourcePid = startSource("");
        ASSERT_GT(sourcePid, 0);
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return logged("move to Applications: not offered, Nokto can't be moved from " + c.tree + ": " + c.why,
                              sourcePid);
            },
            15));
        EXPECT_FALSE(alertShown());
        test::keepScreenshot(std::string("move-not-offered-") + (c.tree == home ? "home" : "flat") + ".png");
        EXPECT_TRUE(testing::namesIn(opt).empty());
        EXPECT_FALSE(fs::exists(home + "/Applications"));
        EXPECT_EQ(testing::snapshotOf(downloads), before);
        ProgramRun::stop(sourcePid);
        for (const char* entry : {"bin", "share", "app-info.json", "signature.json"})
            fs::remove_all(c.tree + "/" + entry);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
