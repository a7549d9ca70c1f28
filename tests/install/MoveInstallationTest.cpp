// The staged move on real folders: the copy lands at the destination, whatever stood there is set aside,
// and every rollback puts things back step by step, reporting the folder that keeps the files when it
// cannot.
#include "install/MoveInstallation.h"
#include "install/UpdateFiles.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace nokto {
namespace {
namespace move_installation_test {

namespace fs = std::filesystem;
using Step = MoveInstallation::Step;
// The name is fixed so that the tests can look into the folder. The move creates it beside the
// destination, not beside the source.
constexpr const char* stagingName = ".oled-move-11111111-2222-3333-4444-555555555555";

// Fails the move at one step, as often as asked.
MoveInstallation::BeforeStep failAt(Step failing, int* times) {
    // The hook keeps the pointer, not the number, so the counter must outlive the move. With
    // *times at 2 the chosen step fails twice and passes the third time; other steps pass without
    // touching the counter.
    return [failing, times](Step step) -> std::optional<MoveError> {
        if (step != failing || *times == 0)
            return std::nullopt;
        --*times;
        return MoveError{"injected", "The step failed."};
    };
}

// Only the source tree exists at the start; each test arranges what stands at the destination. A
// run answers nothing on success, or a failure with the original error and, if undoing it failed
// as well, a recovery error. Rollback likewise answers nothing once everything is back. The tests
// then compare installed and preserved with what really lies at the destination and in the staging
// folder.
class MoveInstallationTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::string source = scratch / "Downloads/Nokto";
    std::string destination = scratch / "Applications/Nokto";
    std::string directory = scratch / (std::string("Applications/") + stagingName);

    void SetUp() override { testing::writeFixtureTree(source); }
};

TEST_F(MoveInstallationTest, CopiesIntoPlaceAndKeepsWhatStoodThereAside) {
    // The old copy says 1.0.0 and the source 2.0.0, so the text of app-info.json tells which of
    // the two lies where.
    testing::writeFixtureTree(destination, {"1.0.0", "10"});
    // A read-only file in the source prepares the last check of this test: the copy must not
    // inherit that mode.
    chmod((source + "/app-info.json").c_str(), 0444);
    MoveInstallation move(source, destination, stagingName);

    ASSERT_FALSE(move.run());

    EXPECT_TRUE(move.installed() && move.preserved());
    EXPECT_NE(testing::readFile(destination + "/app-info.json").find("2.0.0"), std::string::npos);
    EXPECT_NE(testing::readFile(directory + "/previous.app/app-info.json").find("1.0.0"), std::string::npos);
    // The new tree waits under this name until it is installed; afterwards the name must be free
    // again.
    EXPECT_FALSE(somethingAt(directory + "/replacement.app"));
    EXPECT_TRUE(fs::exists(source + "/bin/nokto")) << "the source stays until the moved copy trashes it";
    struct stat info {};
    ASSERT_EQ(stat(directory.c_str(), &info), 0);
    // The mask drops the file type bits that stat puts into the same field. 0700 is also the mode
    // that MoveHandoff::claim accepts, where it refuses 0750 and 0600.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((destination + "/app-info.json").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "the copy is made writable by its owner";
}

TEST_F(MoveInstallationTest, TheSamePlaceFailsAtOnceWithNothingToUndo) {
    // The two paths differ as text but lead to the same folder, so a plain comparison of strings
    // would miss it.
    MoveInstallation move(source, scratch / "Downloads/./Nokto", stagingName);
    const auto failure = move.run();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->original.code, "fileWriteInvalidFileName");
    EXPECT_FALSE(failure->recovery);
    // The staging folder would have been made here, beside the destination, so its absence shows
    // that the check comes before any change on disk.
    EXPECT_FALSE(somethingAt(scratch / (std::string("Downloads/") + stagingName)));
    EXPECT_TRUE(fs::exists(source + "/bin/nokto"));
}

// A check that follows links, such as fs::exists, reports nothing at a dangling link. The move has
// to notice the link itself, or it would be lost instead of being set aside.
TEST_F(MoveInstallationTest, ADanglingLinkAtTheDestinationIsSetAsideAndRestored) {
    fs::create_directories(scratch / "Applications");
    fs::create_symlink(scratch / "gone", destination);
    int times = 1;
    // The failure comes at the install step, when the link has already been set aside, so the run
    // has to put it back itself.
    MoveInstallation move(source, destination, stagingName, failAt(Step::install, &times));

    const auto failure = move.run();

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->original.description, "The step failed.");
    EXPECT_FALSE(failure->recovery);
    EXPECT_TRUE(fs::is_symlink(destination));
    // The target is read from the link without following it, as there is nothing at its end.
    EXPECT_EQ(fs::read_symlink(destination), scratch / "gone");
    EXPECT_FALSE(somethingAt(directory));
    // Both flags describe the present state, not the history: after a full rollback nothing is
    // installed and nothing is kept aside.
    EXPECT_FALSE(move.preserved() || move.installed());
}

TEST_F(MoveInstallationTest, AFailedRestoreNamesTheFolderAndALaterRollbackFinishesOnce) {
    testing::writeFixtureTree(destination, {"1.0.0", "10"});
    // The run uses up the install failure and the first restore failure. The first rollback below
    // uses up the second one, and the next rollback succeeds.
    int installFails = 1, restoreFails = 2;
    auto install = failAt(Step::install, &installFails);
    auto restore = failAt(Step::restore, &restoreFails);
    // Each of the two hooks reacts to its own step alone, so asking them one after the other never
    // counts one step twice.
    MoveInstallation move(source, destination, stagingName, [&](Step step) {
        if (auto error = install(step))
            return error;
        return restore(step);
    });

    const auto failure = move.run();
    ASSERT_TRUE(failure && failure->recovery);
    const std::string description = failure->asError().description;
    // The doubled full stop belongs to the expected text: the inner message ends with its own stop
    // and the sentence around it adds another.
    EXPECT_EQ(description, "The step failed. Recovery could not finish: The step failed.. Recoverable files remain at " +
                               directory + ".");
    // As long as the restore has not worked, the old copy exists only in the staging folder. That
    // folder must therefore survive, and preserved must stay true.
    EXPECT_TRUE(move.preserved());
    EXPECT_TRUE(somethingAt(directory + "/previous.app/app-info.json"));
    EXPECT_FALSE(somethingAt(destination));

    // Rollback answers an error here, so true means that it failed.
    EXPECT_TRUE(move.rollback()) << "the restore fails a second time";
    EXPECT_FALSE(move.rollback());
    EXPECT_NE(testing::readFile(destination + "/app-info.json").find("1.0.0"), std::string::npos);
    EXPECT_FALSE(somethingAt(directory));
    EXPECT_FALSE(move.rollback()) << "a rollback after a complete one does nothing";
    // A further rollback must not take the restored 1.0.0 tree for the installed copy and remove
    // it.
    EXPECT_NE(testing::readFile(destination + "/app-info.json").find("1.0.0"), std::string::npos);
}

TEST_F(MoveInstallationTest, AFailureAfterInstallingWithdrawsTheCopy) {
    MoveInstallation move(source, destination, stagingName);
    // The run succeeds; it is the rollback afterwards that stands for a failure found later, such
    // as a moved copy that never reports back. Nothing stood at the destination before, so it ends
    // up empty.
    ASSERT_FALSE(move.run());
    EXPECT_FALSE(move.rollback());
    EXPECT_FALSE(somethingAt(destination));
    EXPECT_FALSE(somethingAt(directory));
    EXPECT_TRUE(fs::exists(source + "/bin/nokto"));
}

// Only an earlier copy of the program (or a bare link) is ever set aside: a folder of the user's, or a
// folder whose app-info.json names another program, stays exactly as it is and the move stops.
TEST_F(MoveInstallationTest, AnythingButAnEarlierCopyAtTheDestinationIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> arrange;
    };
    // The second case has a complete tree with an app-info.json and differs from an earlier copy
    // only in its identifier, so the shape of the folder alone must not be enough.
    const std::vector<Case> cases{
        {"a folder of the user's",
         [](const std::string& place) {
             testing::writeFile(place + "/precious.txt", "mine");
             testing::writeFile(place + "/project/file.txt", "work");
         }},
        {"another program's tree",
         [](const std::string& place) { testing::writeFixtureTree(place, {"1.0.0", "1", "org.example.other"}); }},
        {"a file", [](const std::string& place) { testing::writeFile(place, "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch / "Applications");
        c.arrange(destination);
        // The snapshot is taken before the move is even constructed, so any change made by it
        // would show.
        const auto before = testing::snapshotOf(destination);
        MoveInstallation move(source, destination, stagingName);

        const auto failure = move.run();

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->original.code, "destinationTaken");
        EXPECT_EQ(failure->original.description,
                  "Nokto can't be moved to " + destination + ": it holds something that is not Nokto.");
        EXPECT_FALSE(failure->recovery);
        EXPECT_EQ(testing::snapshotOf(destination), before);
        // Nokto being the sole name left shows that no staging folder remains beside it.
        EXPECT_EQ(testing::namesIn(scratch / "Applications"), std::vector<std::string>{"Nokto"});
    }
}

// The rollback removes only what the move made: a file it does not know keeps the handoff folder in place.
TEST_F(MoveInstallationTest, ARollbackLeavesAnUnknownFileAndItsFolder) {
    MoveInstallation move(source, destination, stagingName);
    ASSERT_FALSE(move.run());
    // The rollback knows handoff.json as part of a move and removes it, although the test wrote
    // it; notes.txt is not among the names it knows.
    testing::writeFile(directory + "/handoff.json", "{}");
    testing::writeFile(directory + "/notes.txt", "someone's");

    const auto error = move.rollback();

    // The folder cannot be removed while it holds a foreign file, so the rollback reports an error
    // even though its other steps are done.
    ASSERT_TRUE(error);
    EXPECT_EQ(testing::readFile(directory + "/notes.txt"), "someone's");
    EXPECT_EQ(testing::namesIn(directory), std::vector<std::string>{"notes.txt"});
    // The installed copy is withdrawn all the same: a folder that must stay does not stop the rest
    // of the rollback.
    EXPECT_FALSE(somethingAt(destination));
}

} // namespace
} // anonymous namespace
} // namespace nokto
