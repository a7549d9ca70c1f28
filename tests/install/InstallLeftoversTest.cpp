// The start-up clean-up of what killed updates and moves left: only folders of ours that no running copy
// holds and that hold nothing but what we made are removed; a program tree in one goes to the Trash under its
// version's name, or stays beside the installed tree; nothing is followed through a link.
#include "install/InstallLeftovers.h"

#include "install/FolderHold.h"
#include "install/UpdateFiles.h"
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
    bool trashWorks = true;
    std::vector<std::string> logLines;

    void SetUp() override {
        for (const std::string& folder : {installFolder, temporary, applications})
            fs::create_directories(folder);
        testing::writeFixtureTree(installFolder + "/Nokto", FixtureRelease{"2.0.0", "50"});
    }

    // A previous release with files of the user's in it, as an update that swapped out a user's folder left it.
    void writeUsersFolder(const std::string& tree) {
        testing::writeFixtureTree(tree, FixtureRelease{"1.0.0", "10"});
        testing::writeFile(tree + "/taxes.pdf", "the user's own");
        testing::writeFile(tree + "/photos/.hidden", "also the user's");
    }

    void cleanUp() {
        cleanUpInstallLeftovers(
            LeftoverPlaces{installFolder, temporary, {applications}},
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
        const std::string stage = installFolder + "/.nokto-update-stage-KILLED";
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
// (whose replaced copy goes to the Trash). A folder with something else in it, one a running copy holds,
// another kind of folder of ours, and anything a link points to stay as they are.
TEST_F(InstallLeftoversTest, OnlyWhatTheUpdateOrTheMoveMadeIsRemoved) {
    const std::string emptyStage = installFolder + "/.nokto-update-stage-EMPTY";
    fs::create_directories(emptyStage + "/Nokto/bin");
    const std::string download = temporary + "/nokto-update-DOWNLOAD";
    testing::writeFile(download + "/download.part", std::string(4096, 'x'));
    const std::string unpacked = temporary + "/nokto-update-UNPACKED";
    testing::writeFile(unpacked + "/Nokto-2.0.0.tar.gz", "archive");
    testing::writeFixtureTree(unpacked + "/unpacked/Nokto");
    const std::string foreign = temporary + "/nokto-update-FOREIGN";
    testing::writeFile(foreign + "/report.odt", "the user's own");
    const std::string held = temporary + "/nokto-update-HELD";
    testing::writeFile(held + "/download.part", "still coming");
    const FolderHold hold(held);
    const std::string installer = temporary + "/nokto-installer-KEEP";
    testing::writeFile(installer + "/Nokto-2.0.0.tar.gz", "for the user to open");
    const std::string handoff = applications + "/.oled-move-KILLED";
    testing::writeFixtureTree(handoff + "/previous.app", FixtureRelease{"0.9.0", "5"});
    testing::writeFixtureTree(handoff + "/replacement.app");
    testing::writeFile(handoff + "/handoff.json", "{}");
    testing::writeFile(handoff + "/.ready.json.0A1B.tmp", "{}");
    testing::writeFile(scratch / "elsewhere/precious", "kept");
    fs::create_directory_symlink(scratch / "elsewhere", installFolder + "/.nokto-update-stage-LINK");
    fs::create_directories(temporary + "/nokto-update-WITH-LINK");
    fs::create_directory_symlink(scratch / "elsewhere", temporary + "/nokto-update-WITH-LINK/mount");
    const auto foreignBefore = testing::snapshotOf(foreign);

    cleanUp();

    for (const std::string& gone : {emptyStage, download, unpacked, handoff, temporary + "/nokto-update-WITH-LINK",
                                    installFolder + "/.nokto-update-stage-LINK"})
        EXPECT_FALSE(somethingAt(gone)) << gone;
    EXPECT_EQ(testing::snapshotOf(foreign), foreignBefore);
    EXPECT_TRUE(logged("install clean-up: " + foreign +
                       " stays: it holds \"report.odt\", which was not put there by an update or a move"));
    EXPECT_EQ(testing::readFile(held + "/download.part"), "still coming");
    EXPECT_EQ(testing::readFile(installer + "/Nokto-2.0.0.tar.gz"), "for the user to open");
    EXPECT_EQ(testing::readFile(scratch / "elsewhere/precious"), "kept");
    EXPECT_NE(testing::readFile(trash + "/Nokto 0.9.0/app-info.json").find("0.9.0"), std::string::npos);
    EXPECT_EQ(testing::namesIn(trash), std::vector<std::string>{"Nokto 0.9.0"});
    EXPECT_EQ(testing::namesIn(installFolder), std::vector<std::string>{"Nokto"});
    EXPECT_EQ(testing::namesIn(applications), std::vector<std::string>{});
}

} // namespace install_leftovers_test
} // namespace
} // namespace nokto
