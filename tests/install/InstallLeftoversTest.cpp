// The start-up clean-up of what killed updates and moves left: only folders this program recorded making,
// still carrying its mark, that no running copy holds; in them only what we put there is removed; a program
// tree in one goes to the Trash under its version's name, or stays beside the installed tree; nothing is
// followed through a link. A folder that merely carries one of the names is never touched.
#include "install/InstallLeftovers.h"

#include "backends/sim/SimDesktop.h"
#include "hub/ProgramHost.h"
#include "install/FolderHold.h"
#include "install/InstalledTree.h"
#include "install/MadeFolders.h"
#include "install/UpdateFiles.h"
#include "program/Composition.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace nokto {
namespace {
namespace install_leftovers_test {

namespace fs = std::filesystem;
using testing::FixtureRelease;

class InstallLeftoversTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    const std::string installFolder = scratch / "apps";
    const std::string temporary = scratch / "tmp";
    const std::string applications = scratch / "opt";
    const std::string trash = scratch / "trash";
    const MadeFolders made{scratch / "state"};
    bool trashWorks = true;
    std::vector<std::string> logLines;

    void SetUp() override {
        for (const std::string& folder : {installFolder, temporary, applications})
            fs::create_directories(folder);
        testing::writeFixtureTree(installFolder + "/Nokto", FixtureRelease{"2.0.0", "50"});
    }

    // A folder as the update or the move makes it: recorded, then made, then marked.
    std::string makeOurs(const std::string& folder) const {
        const std::string token = made.record(folder);
        fs::create_directories(folder);
        made.mark(folder, token);
        return folder;
    }

    // A previous release with files of the user's in it, as an update that swapped out a user's folder left it.
    void writeUsersFolder(const std::string& tree) {
        testing::writeFixtureTree(tree, FixtureRelease{"1.0.0", "10"});
        testing::writeFile(tree + "/taxes.pdf", "the user's own");
        testing::writeFile(tree + "/photos/.hidden", "also the user's");
    }

    void cleanUp() {
        cleanUpInstallLeftovers(
            LeftoverPlaces{installFolder, temporary, {applications}, made},
            [this](const std::string& path) {
                if (!trashWorks)
                    return TrashResult{false, "the Trash is not a folder"};
                fs::create_directories(trash);
                const std::string target = trash + "/" + fs::path(path).filename().string();
                return TrashResult{std::rename(path.c_str(), target.c_str()) == 0, {}};
            },
            [this](const std::string& line) { logLines.push_back(line); });
    }

    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
};

// A stage left by an update killed after its swap holds the previous tree: it goes to the Trash whole, by
// its version's name, or stays beside the installed tree when the Trash refuses it. Never deleted.
TEST_F(InstallLeftoversTest, APreviousTreeInAStageIsTrashedOrKeptNeverDeleted) {
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "the Trash works" : "the Trash refuses");
        trashWorks = works;
        fs::remove_all(trash);
        fs::remove_all(installFolder + "/Nokto 1.0.0");
        const std::string stage = makeOurs(installFolder + "/.nokto-update-stage-KILLED");
        writeUsersFolder(stage + "/Nokto");
        const auto before = testing::snapshotOf(stage + "/Nokto");

        cleanUp();

        const std::string kept = works ? trash + "/Nokto 1.0.0" : installFolder + "/Nokto 1.0.0";
        EXPECT_EQ(testing::snapshotOf(kept), before);
        EXPECT_FALSE(somethingAt(stage));
        EXPECT_TRUE(logged("install clean-up: " + stage + " removed; the tree \"Nokto\" " +
                           (works ? std::string("moved to the Trash as \"Nokto 1.0.0\"")
                                  : "stays at " + kept + ": the Trash refused it (the Trash is not a folder)")))
            << (logLines.empty() ? "" : logLines.back());
        logLines.clear();
    }
}

// What only we made goes: an empty stage, a killed download's work folder, a killed move's handoff folder
// (whose replaced copy goes to the Trash). A folder of ours with something else in it keeps that, one a
// running copy holds, another kind of folder of ours, and anything a link points to stay as they are.
TEST_F(InstallLeftoversTest, OnlyWhatTheUpdateOrTheMoveMadeIsRemoved) {
    const std::string emptyStage = makeOurs(installFolder + "/.nokto-update-stage-EMPTY");
    fs::create_directories(emptyStage + "/Nokto/bin");
    const std::string download = makeOurs(temporary + "/nokto-update-DOWNLOAD");
    testing::writeFile(download + "/download.part", std::string(4096, 'x'));
    const std::string unpacked = makeOurs(temporary + "/nokto-update-UNPACKED");
    testing::writeFile(unpacked + "/Nokto-2.0.0.tar.gz", "archive");
    testing::writeFixtureTree(unpacked + "/unpacked/Nokto");
    const std::string foreign = makeOurs(temporary + "/nokto-update-FOREIGN");
    testing::writeFile(foreign + "/report.odt", "the user's own");
    const std::string held = makeOurs(temporary + "/nokto-update-HELD");
    testing::writeFile(held + "/download.part", "still coming");
    const FolderHold hold(held);
    const std::string installer = temporary + "/nokto-installer-KEEP";
    testing::writeFile(installer + "/Nokto-2.0.0.tar.gz", "for the user to open");
    const std::string handoff = makeOurs(applications + "/.oled-move-KILLED");
    testing::writeFixtureTree(handoff + "/previous.app", FixtureRelease{"0.9.0", "5"});
    testing::writeFixtureTree(handoff + "/replacement.app");
    testing::writeFile(handoff + "/handoff.json", "{}");
    testing::writeFile(handoff + "/.ready.json.0A1B.tmp", "{}");
    testing::writeFile(scratch / "elsewhere/precious", "kept");
    const std::string withLink = makeOurs(temporary + "/nokto-update-WITH-LINK");
    fs::create_directory_symlink(scratch / "elsewhere", withLink + "/mount");

    cleanUp();

    for (const std::string& gone : {emptyStage, download, unpacked, handoff, withLink})
        EXPECT_FALSE(somethingAt(gone)) << gone;
    EXPECT_EQ(testing::snapshotOf(foreign), (std::map<std::string, std::string>{{"", "<dir>"}, {"report.odt", "the user's own"}}));
    EXPECT_TRUE(logged("install clean-up: " + foreign +
                       " stays: it holds \"report.odt\", which was not put there by an update or a move"));
    EXPECT_EQ(testing::readFile(held + "/download.part"), "still coming");
    EXPECT_EQ(testing::readFile(installer + "/Nokto-2.0.0.tar.gz"), "for the user to open");
    EXPECT_EQ(testing::readFile(scratch / "elsewhere/precious"), "kept");
    EXPECT_NE(testing::readFile(trash + "/Nokto 0.9.0/app-info.json").find("0.9.0"), std::string::npos);
    EXPECT_EQ(testing::namesIn(trash), std::vector<std::string>{"Nokto 0.9.0"});
    EXPECT_EQ(testing::namesIn(installFolder), std::vector<std::string>{"Nokto"});
    EXPECT_EQ(testing::namesIn(applications), std::vector<std::string>{});
    // Only the held folder is still recorded, for a later start; the one left with the user's file is theirs.
    ASSERT_EQ(made.records().size(), 1u);
    EXPECT_EQ(made.records().front().folder, held);
}

// Folders of the user's that merely carry the names the update and the move give theirs: loose files, a
// subfolder, links, in the temporary folder, beside the installed tree and in an applications folder. Also a
// recorded folder that is no longer the one made (the mark is missing), and a recorded stage the user put a
// folder of their own into. Two starts later every file is byte for byte at its own path, nothing went to the
// Trash, nothing was given the program's name, and each start says once per folder why it stayed.
TEST_F(InstallLeftoversTest, FoldersThatOnlyCarryTheNamesAreLeftAsTheyAre) {
    testing::writeFile(scratch / "elsewhere/precious", "kept");
    const std::map<std::string, std::string> usersFiles = {
        {temporary + "/nokto-update-MINE/download.part", "my half download"},
        {temporary + "/nokto-update-MINE2/Nokto-2.0.0.tar.gz", "my archive"},
        {temporary + "/nokto-update-MINE3/unpacked/notes.txt", "my notes"},
        {installFolder + "/.nokto-update-stage-X/Nokto/letter.odt", "my letter"},
        {installFolder + "/.nokto-update-stage-X/photo.jpg", "my photo"},
        {applications + "/.oled-move-X/previous.app/app-info.json", R"({"version": "3.4"})"},
        {applications + "/.oled-move-X/handoff.json", "my json"},
        {applications + "/.oled-move-LOOSE", "a loose file"},
        {temporary + "/nokto-update-RECORDED/download.part", "made again by the user"},
    };
    for (const auto& [path, bytes] : usersFiles)
        testing::writeFile(path, bytes);
    fs::create_directory_symlink(scratch / "elsewhere", installFolder + "/.nokto-update-stage-LINK");
    // Recorded once, then replaced by a folder of the user's: it carries no mark.
    made.record(temporary + "/nokto-update-RECORDED");
    // Recorded and marked, with a folder of the user's put into it: only the mark goes.
    const std::string stage = makeOurs(installFolder + "/.nokto-update-stage-OURS");
    testing::writeFile(stage + "/photos/holiday.jpg", "my holiday");
    const std::map<std::string, std::string> before = testing::snapshotOf(scratch.path());

    for (const int start : {1, 2}) {
        SCOPED_TRACE("start " + std::to_string(start));
        logLines.clear();
        cleanUp();
        for (const auto& [path, bytes] : usersFiles)
            EXPECT_EQ(testing::readFile(path), bytes) << path;
        EXPECT_FALSE(somethingAt(trash));
        EXPECT_EQ(testing::readFile(stage + "/photos/holiday.jpg"), "my holiday");
        EXPECT_FALSE(somethingAt(stage + "/" + MadeFolders::markName));
        for (const std::string& folder :
             {temporary + "/nokto-update-MINE", temporary + "/nokto-update-MINE2", temporary + "/nokto-update-MINE3",
              installFolder + "/.nokto-update-stage-X", installFolder + "/.nokto-update-stage-LINK",
              applications + "/.oled-move-X", applications + "/.oled-move-LOOSE"})
            EXPECT_EQ(std::count(logLines.begin(), logLines.end(),
                                 "install clean-up: " + folder + " stays: this program has no record of making it"),
                      1)
                << folder;
        EXPECT_TRUE(made.records().empty());
    }
    EXPECT_TRUE(logged("install clean-up: " + stage + " stays: this program has no record of making it"));
    std::map<std::string, std::string> after = testing::snapshotOf(scratch.path());
    std::map<std::string, std::string> expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first.find("state/") == 0 ||
                                                          entry.first.find(MadeFolders::markName) != std::string::npos; });
    std::erase_if(after, [](const auto& entry) { return entry.first.find("state/") == 0; });
    EXPECT_EQ(after, expected);
}

// The process as main gives it: the install folder of the dedicated tree it runs from.
class DedicatedTreeHost final : public ProgramHost {
public:
    explicit DedicatedTreeHost(std::string executable) : m_executable(std::move(executable)) {}
    void exitProcess(int) override {}
    std::optional<std::string> installFolder() override { return installFolderOf(m_executable); }

private:
    std::string m_executable;
};

// Started twice the way the program starts: the user's folders carrying the names stay byte for byte, while
// what a killed download of this program left is still cleaned at the first start.
TEST(InstallLeftoversAtLaunch, TwoStartsKeepTheUsersFoldersAndCleanTheProgramsOwn) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1920, 1080});
    const std::string tree = treeOfExecutable(desk.paths().executable());
    testing::writeFixtureTree(tree, {"1.0.0", "10"});
    const std::string beside = fs::path(tree).parent_path().string();
    for (const std::string& path :
         {desk.paths().temporary() + "/nokto-update-MINE/download.part",
          desk.paths().temporary() + "/nokto-update-MINE2/Nokto-2.0.0.tar.gz",
          beside + "/.nokto-update-stage-X/Nokto 3/notes.txt", beside + "/.nokto-update-stage-X/loose.txt",
          desk.paths().homeApplications() + "/.oled-move-X/previous.app/photo.jpg"})
        testing::writeFile(path, "the user's own " + path);
    const MadeFolders made(desk.paths().logs());
    const std::string killed = desk.paths().temporary() + "/nokto-update-KILLED";
    const std::string token = made.record(killed);
    fs::create_directories(killed);
    made.mark(killed, token);
    testing::writeFile(killed + "/download.part", "half a download");
    const auto users = [&] {
        std::map<std::string, std::string> all;
        for (const std::string& folder : {desk.paths().temporary(), beside, desk.paths().homeApplications()})
            all.merge(testing::snapshotOf(folder));
        std::erase_if(all, [](const auto& entry) { return entry.first.find("KILLED") != std::string::npos; });
        return all;
    };
    const auto before = users();

    for (const int start : {1, 2}) {
        SCOPED_TRACE("start " + std::to_string(start));
        DedicatedTreeHost host(desk.paths().executable());
        std::unique_ptr<Program> program = composeProgram(desk.platform(), {.host = &host});
        program->launch();
        desk.runLoop().advanceBy(1);
        EXPECT_EQ(users(), before);
        EXPECT_FALSE(somethingAt(killed));
        EXPECT_TRUE(testing::namesIn(desk.paths().home() + "/.local/share/Trash/files").empty());
    }
}

} // namespace install_leftovers_test
} // namespace
} // namespace nokto
