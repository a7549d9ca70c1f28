// The move into the applications folder as the program composes it, on the simulated desktop in virtual
// time: when the offer is made, where the copy goes, the wait for the moved copy, and the failure and
// recovery dialogues with their rollbacks.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "hub/ProgramHost.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "install/HandoffFiles.h"
#include "install/MadeFolders.h"
#include "install/MoveHandoff.h"
#include "install/MoveToApplications.h"
#include "install/Updater.h"
#include "install/UpdateFiles.h"
#include "support/LogLines.h"
#include "support/install/ReadOnlyFolder.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace move_to_applications_test {

namespace fs = std::filesystem;
using test::logLinesStartingWith;
// The log lines expected below spell out this number.
constexpr pid_t movedPid = 9001;

// Quitting is recorded instead of carried out, so the test process lives on. An empty list means
// that the program never asked to quit, and a second entry would show that it did so twice.
struct ExitRecorder final : NoProgramHost {
    std::vector<int> exits;
    void exitProcess(int status) override { exits.push_back(status); }
};

// The fixture plays both the desktop and the moved copy. launch composes the program and lets time
// pass until the offer is due; answering the offer stages the copy and starts it, which calls
// startMovedCopy. That adds a process and later writes ready.json, whereupon the program writes
// committed and asks the host to quit. The host and the desktop are declared before the program,
// which uses both, so they are destroyed after it.
class MoveToApplicationsTest : public ::testing::Test {
public:
    SimDesktop desk;
    ExitRecorder host;
    std::unique_ptr<Program> program;
    std::string root = desk.paths().root();
    std::string source = root + "/home/Downloads/Nokto";
    std::string systemPlace = desk.paths().systemApplications() + "/Nokto";
    std::string homePlace = desk.paths().homeApplications() + "/Nokto";
    // When the moved copy writes its ready record after it started; none: never.
    std::optional<Seconds> readyAfter = 0.3;
    std::string readyExecutable; // the executable the ready pid runs; empty: the started one

    void SetUp() override {
        desk.addScreen({0, 0, 1000, 800});
        LogFile::configure(desk.paths().logs());
        testing::writeFixtureTree(source, {"1.0.0", "10"});
        // The signature is made last, over the finished tree. Without the signed list the program
        // would refuse to move the folder and make no offer.
        testing::signTree(source, testing::testMakerKeyPath());
        // Only the system folder is created here; the one in the user's home is left for the tests
        // to make.
        fs::create_directories(desk.paths().systemApplications());
        // The program finds the tree to move from the path of its executable, so this line decides
        // what counts as the source.
        desk.paths().setExecutable(source + "/bin/nokto");
        desk.programCopies().onStart([this](const SimProgramCopies::Started& started) {
            return startMovedCopy(started);
        });
    }

    std::variant<pid_t, std::string> startMovedCopy(const SimProgramCopies::Started& started) {
        // The pid is registered before any ready record can name it, because the program compares
        // the path it runs with the place of the moved copy.
        desk.programCopies().addProcess(movedPid, readyExecutable.empty() ? started.executable : readyExecutable, false);
        if (readyAfter) {
            // The arguments are the flag, the handoff folder and the nonce. With fewer of them, at
            // throws and the test fails rather than reading past the end.
            const std::string directory = started.arguments.at(1), nonce = started.arguments.at(2);
            // The folder and the nonce are captured by value, since the task runs after this
            // function has returned.
            desk.runLoop().postAfter(*readyAfter, [directory, nonce] {
                writeFileAtomically(directory, "ready.json", MoveHandoff::encodeReady({nonce, movedPid}));
            });
        }
        // A pid means that the open worked; a string in its place would be the reason why it
        // failed.
        return movedPid;
    }

    void launch() {
        program = composeProgram(desk.platform(), {.host = &host});
        program->launch();
        // The offer appears between 0.9 and 1.2 s after the launch, as TheOfferLiftsTheBlackFirst
        // shows, so it is already waiting for an answer when this returns.
        desk.runLoop().advanceBy(1.2);
    }
    SimButtonAlerts& alerts() { return desk.buttonAlerts(); }
    MoveToApplications* moveForTesting() {
        // The cast gives null when the controller's updates are of another type, so callers check
        // the result before using it.
        auto* updater = dynamic_cast<Updater*>(&program->controller().updates());
        return updater ? updater->moveToApplications() : nullptr;
    }
    // The cast is needed because defaults is reached through a desktop that is not const; the
    // setting is only read.
    bool offered() const { return settings::moveToApplicationsOffered.read(const_cast<SimDesktop&>(desk).defaults()); }
    std::vector<std::string> stagingFolders(const std::string& folder) const {
        std::vector<std::string> names;
        // Searching backwards from position 0 can match nowhere but at the start, so this asks
        // whether the name begins with the prefix.
        for (const std::string& name : testing::namesIn(folder))
            if (name.rfind(".oled-move-", 0) == 0)
                names.push_back(name);
        return names;
    }
};

// A fixture of its own for each case of a table.
struct Fresh final : MoveToApplicationsTest {
    // ::testing::Test leaves TestBody abstract, so an empty one is needed before an object can be
    // made by hand.
    void TestBody() override {}
};

TEST_F(MoveToApplicationsTest, TheOfferIsSkippedWhereNoMoveIsWanted) {
    struct Case {
        const char* name;
        std::function<void(MoveToApplicationsTest&)> arrange;
    };
    // The linked case matters because its path lies outside both Applications folders as text;
    // only the resolved path shows that the program is already in place.
    const std::vector<Case> cases{
        {"runs from the system place",
         [](MoveToApplicationsTest& t) {
             testing::writeFixtureTree(t.systemPlace);
             t.desk.paths().setExecutable(t.systemPlace + "/bin/nokto");
         }},
        {"runs from the home place",
         [](MoveToApplicationsTest& t) {
             testing::writeFixtureTree(t.homePlace);
             t.desk.paths().setExecutable(t.homePlace + "/bin/nokto");
         }},
        {"runs through a link to the home place",
         [](MoveToApplicationsTest& t) {
             testing::writeFixtureTree(t.homePlace);
             fs::create_directory_symlink(t.desk.paths().homeApplications(), t.root + "/home/Apps");
             t.desk.paths().setExecutable(t.root + "/home/Apps/Nokto/bin/nokto");
         }},
        {"not a dedicated tree", [](MoveToApplicationsTest& t) { fs::remove(t.source + "/app-info.json"); }},
        {"a build folder", [](MoveToApplicationsTest& t) { t.desk.paths().setExecutable(t.root + "/build/nokto"); }},
        {"offered before", [](MoveToApplicationsTest& t) { settings::moveToApplicationsOffered.write(t.desk.defaults(), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A desktop, settings and log of its own keep the marks of one case, such as a written
        // setting, away from the next.
        Fresh t;
        t.SetUp();
        c.arrange(t);
        // The value is compared with itself and not with false, because the last case starts with
        // the setting already true. A skipped offer must not count as an offer made.
        const bool before = t.offered();
        t.launch();
        EXPECT_TRUE(t.alerts().asked().empty());
        EXPECT_EQ(t.offered(), before);
        EXPECT_EQ(logLinesStartingWith("move to Applications"), 0);
    }
}

TEST_F(MoveToApplicationsTest, NotNowIsAnsweredOnceForGood) {
    launch();
    ASSERT_EQ(alerts().asked().size(), 1u);
    const ButtonAlert& offer = alerts().asked()[0];
    EXPECT_EQ(offer.message, "Move Nokto to Applications?");
    EXPECT_EQ(offer.informativeText, "It's running from " + root + "/home/Downloads. In your Applications folder it "
                                     "keeps working after you clean up Downloads or the folder it was unpacked in.");
    EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Move", "Not Now"}));
    // Buttons are answered by position: 0 is Move and 1 is Not Now.
    alerts().answer(1);
    EXPECT_TRUE(offered());
    EXPECT_EQ(logLinesStartingWith("move to Applications: not now"), 1);

    // The old program is destroyed first; a plain assignment would compose the second one while
    // the first still existed. The desktop stays, and with it the stored setting.
    program.reset();
    launch();
    // The list keeps every alert ever asked, so an unchanged size means that nothing new appeared.
    EXPECT_EQ(alerts().asked().size(), 1u) << "the offer never returns";
}

TEST_F(MoveToApplicationsTest, MoveHandsOverToTheMovedCopyAndQuits) {
    launch();
    alerts().answer(0);
    // No time has passed since the answer: copying and starting happen within it.
    ASSERT_EQ(desk.programCopies().started().size(), 1u);
    const auto& started = desk.programCopies().started()[0];
    EXPECT_EQ(started.executable, systemPlace + "/bin/nokto");
    ASSERT_EQ(started.arguments.size(), 3u);
    EXPECT_EQ(started.arguments[0], "--oled-move-handoff");
    const std::string directory = started.arguments[1];
    // The handoff folder stands beside the new copy, not beside the source.
    EXPECT_EQ(fs::path(directory).parent_path(), desk.paths().systemApplications());
    // The ticket can still be read under this name because the simulated copy never claims it; a
    // real one would turn it into claimed.json.
    const auto ticket = MoveHandoff::decodeTicket(testing::readFile(directory + "/handoff.json"));
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->nonce, started.arguments[2]);
    EXPECT_EQ(ticket->source, source);
    EXPECT_EQ(ticket->destination, systemPlace);
    // The moved copy waits for this pid to end, so it has to be the pid of the program that is
    // running now.
    EXPECT_EQ(ticket->sourcePID, desk.workspace().ownPid());
    EXPECT_EQ(logLinesStartingWith("staged Move to " + systemPlace + "; waiting for the destination's explicit"), 1);
    // Recorded and marked, so that a later start may clean it up if this one is killed.
    const std::vector<MadeFolders::Record> records = MadeFolders(desk.paths().logs()).records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().folder, directory);
    // The token is in the record and in the folder itself, so a folder can be matched with its
    // record and not merely by its name.
    EXPECT_EQ(testing::readFile(directory + "/" + MadeFolders::markName), records.front().token);

    // 0.1 s is enough for the open to report its pid, but the ready record comes only at 0.3 s, so
    // this catches the state in between.
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(logLinesStartingWith("move to Applications: open returned pid 9001; explicit readiness"), 1);
    EXPECT_TRUE(host.exits.empty()) << "the open alone never completes the move";

    // The time is now 0.6 s, past the ready record at 0.3 s.
    desk.runLoop().advanceBy(0.5);
    // The moved copy accepts nothing but the exact nonce here, and committed is what allows it to
    // go on once this program has ended.
    EXPECT_EQ(testing::readFile(directory + "/committed"), ticket->nonce);
    EXPECT_EQ(logLinesStartingWith("move to Applications: destination acknowledged (pid 9001); this one quits"), 1);
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_TRUE(fs::exists(systemPlace + "/app-info.json"));
    EXPECT_TRUE(fs::exists(source + "/app-info.json")) << "the moved copy trashes the source, not this one";
    EXPECT_TRUE(alerts().waiting() == 0);
}

TEST_F(MoveToApplicationsTest, AMovedCopyThatNeverSaysReadyIsWithdrawnAtTheDeadline) {
    // With an earlier copy in place, the withdrawal has to do two things: remove the new tree and
    // bring the old one back.
    testing::writeFixtureTree(systemPlace, {"0.9.0", "5"});
    readyAfter.reset();
    launch();
    alerts().answer(0);
    // The two steps close in on the deadline from both sides: nothing is decided at 9.9 s, and at
    // 10.1 s the move has been given up.
    desk.runLoop().advanceBy(9.9);
    EXPECT_TRUE(alerts().asked().size() == 1u);
    desk.runLoop().advanceBy(0.2);

    ASSERT_EQ(alerts().asked().size(), 2u);
    const ButtonAlert& failed = alerts().asked()[1];
    EXPECT_EQ(failed.message, "Nokto couldn't be moved");
    EXPECT_NE(failed.informativeText.find("(The Move handoff did not finish in time.)"), std::string::npos);
    EXPECT_EQ(failed.buttons, (std::vector<std::string>{"Retry Move", "Not Now"}));
    EXPECT_NE(testing::readFile(systemPlace + "/app-info.json").find("0.9.0"), std::string::npos)
        << "the previous copy is back";
    EXPECT_TRUE(stagingFolders(desk.paths().systemApplications()).empty());
    // The record goes together with the folder; otherwise a later start would look for something
    // that no longer exists.
    EXPECT_TRUE(MadeFolders(desk.paths().logs()).records().empty());
    EXPECT_EQ(logLinesStartingWith("move to Applications failed: The Move handoff did not finish in time."), 1);
    alerts().answer(1);
    // Not Now has another weight here than in the offer: there it settles the matter for good,
    // here the setting stays false.
    EXPECT_FALSE(offered()) << "the offer returns at the next launch";
    EXPECT_TRUE(host.exits.empty());
}

TEST_F(MoveToApplicationsTest, AReadyRecordOfACopyRunningElsewhereIsIgnored) {
    // The record will carry the right nonce and a pid that is alive. Only the path of that process
    // is wrong, which must be enough to ignore it.
    readyExecutable = root + "/home/Other/Nokto/bin/nokto";
    testing::writeFixtureTree(root + "/home/Other/Nokto");
    launch();
    alerts().answer(0);
    // The false record came at 0.3 s and changed nothing, so the move ends at the 10 s deadline as
    // if no copy had answered.
    desk.runLoop().advanceBy(10.1);
    EXPECT_TRUE(host.exits.empty());
    ASSERT_EQ(alerts().asked().size(), 2u);
    EXPECT_EQ(alerts().asked()[1].message, "Nokto couldn't be moved");
}

TEST_F(MoveToApplicationsTest, AFailedOpenDecidesOnceAndRetryMovesAgain) {
    // This replaces the handler from SetUp; answering a string makes the open fail with that text.
    desk.programCopies().onStart([](const SimProgramCopies::Started&) -> std::variant<pid_t, std::string> {
        return std::string("Couldn't open: Permission denied.");
    });
    launch();
    alerts().answer(0);
    // 11 s go beyond the 10 s deadline, so a poll that was still running after the failed open
    // would show up as a third alert.
    desk.runLoop().advanceBy(11);
    ASSERT_EQ(alerts().asked().size(), 2u) << "the poll's deadline does not decide a second time";
    EXPECT_NE(alerts().asked()[1].informativeText.find("(Couldn't open: Permission denied.)"), std::string::npos);
    EXPECT_FALSE(fs::exists(systemPlace));
    EXPECT_EQ(logLinesStartingWith("move to Applications failed: "), 1);

    // The usual handler returns before the retry, so the second attempt can succeed.
    desk.programCopies().onStart([this](const SimProgramCopies::Started& s) { return startMovedCopy(s); });
    alerts().answer(0);
    desk.runLoop().advanceBy(1);
    // The failed start is counted too, so two entries are one for each attempt.
    EXPECT_EQ(desk.programCopies().started().size(), 2u);
    // With the old nonce, a late record of the first attempt could be taken for an answer to the
    // second.
    EXPECT_NE(desk.programCopies().started()[0].arguments[2], desk.programCopies().started()[1].arguments[2])
        << "a retry is a new move with a new nonce";
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

TEST_F(MoveToApplicationsTest, AReadyCopyAndTheOpenInOneTurnDecideOnce) {
    // The ready record and the report of the open now fall due at the same moment. Whichever is
    // handled first, there must be one acknowledgement and one quit.
    readyAfter = 0.0;
    launch();
    alerts().answer(0);
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_EQ(logLinesStartingWith("move to Applications: destination acknowledged"), 1);
    EXPECT_EQ(alerts().asked().size(), 1u);
}

TEST_F(MoveToApplicationsTest, ARestoreThatFailsOffersRecoveryUntilItWorks) {
    testing::writeFixtureTree(systemPlace, {"0.9.0", "5"});
    launch();
    // Both restore failures are used up before the first recovery dialogue: one when the run
    // undoes itself, the other when the program tries the rollback again on its own. The user's
    // Retry Recovery is therefore the first restore that works.
    int installFails = 1, restoreFails = 2;
    // The staged move's install and its first two restores fail.
    ASSERT_TRUE(moveForTesting());
    // The hook refers to the two local counters, which live until the test ends. It can be set
    // only after the launch, when the move object exists.
    moveForTesting()->setBeforeStepForTesting([&](MoveInstallation::Step step) -> std::optional<MoveError> {
        // The step is compared first, so a counter goes down at its own step alone. It may fall
        // below zero later, which still reads as no more failures.
        if (step == MoveInstallation::Step::install && installFails-- > 0)
            return MoveError{"injected", "Install failed."};
        if (step == MoveInstallation::Step::restore && restoreFails-- > 0)
            return MoveError{"injected", "Restore failed."};
        return std::nullopt;
    });
    alerts().answer(0);

    ASSERT_EQ(alerts().asked().size(), 2u);
    const ButtonAlert& restore = alerts().asked()[1];
    EXPECT_EQ(restore.message, "Nokto couldn't restore the previous installation");
    EXPECT_EQ(restore.buttons, (std::vector<std::string>{"Retry Recovery", "Keep Running"}));
    const auto staging = stagingFolders(desk.paths().systemApplications());
    // The previous copy exists nowhere but in this folder while the restore is pending, so exactly
    // one must be left.
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(restore.informativeText, "This copy keeps running. Recoverable files are at " +
                                           desk.paths().systemApplications() + "/" + staging[0] + ". Restore failed.");
    // Between the failed restore and the retry, the destination holds neither the new copy nor the
    // old one.
    EXPECT_FALSE(fs::exists(systemPlace));

    alerts().answer(0);
    // Recovery and the move are reported apart: once the old copy is back, a third alert still
    // says that the move itself failed.
    ASSERT_EQ(alerts().asked().size(), 3u);
    EXPECT_EQ(alerts().asked()[2].message, "Nokto couldn't be moved");
    // The text is that of the original failure, with the recovery error it had at that time,
    // although the restore has worked since.
    EXPECT_NE(alerts().asked()[2].informativeText.find("Recovery could not finish: Restore failed.. Recoverable files "
                                                       "remain at "),
              std::string::npos);
    EXPECT_NE(testing::readFile(systemPlace + "/app-info.json").find("0.9.0"), std::string::npos);
    EXPECT_TRUE(stagingFolders(desk.paths().systemApplications()).empty());
    alerts().answer(1);
    EXPECT_TRUE(host.exits.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace move_to_applications_test {

// Where a move goes: the system place when it can be written and holds a copy or the user's place holds
// none; else the user's place. A system place that holds a copy but cannot be written is never chosen,
// so a retry does not fail the same way again.
TEST_F(MoveToApplicationsTest, TheDestinationIsAPlaceThatCanBeWritten) {
    struct Case {
        const char* name;
        bool copyAtSystem, copyAtHome, systemReadOnly;
        // True stands for the system place.
        bool system;
    };
    const std::vector<Case> cases{
        {"nothing anywhere", false, false, false, true},
        {"copies at both", true, true, false, true},
        {"a copy at home only", false, true, false, false},
        {"system not writable", false, false, true, false},
        {"a copy at a system place that cannot be written", true, false, true, false},
    };
    // The offer is left unanswered; the launch is needed only because it makes the object that
    // chooses the destination.
    launch();
    ASSERT_TRUE(moveForTesting());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(systemPlace);
        fs::remove_all(homePlace);
        if (c.copyAtSystem)
            testing::writeFixtureTree(systemPlace);
        if (c.copyAtHome)
            testing::writeFixtureTree(homePlace);
        // The choice is asked directly, without starting a move. 1 is the system place and 0 is
        // anything else, so that the answer fits the number withReadOnlyFolder hands back.
        auto choose = [&] {
            const auto destination = moveForTesting()->destinationFor(source);
            return destination.ok() && destination.value() == systemPlace ? 1 : 0;
        };
        std::optional<int> chosen = choose();
        // The folder is made read-only just for this one call, so the trees above could still be
        // written and the next case can clear them.
        if (c.systemReadOnly)
            chosen = testing::withReadOnlyFolder(desk.paths().systemApplications(), choose);
        // No value means that the read-only folder could not be set up, which says nothing about
        // the choice. Skipping ends the whole test, but the writable cases come first and have
        // been checked by then.
        if (!chosen)
            GTEST_SKIP() << "a read-only folder cannot be arranged here (no mount namespace)";
        EXPECT_EQ(*chosen == 1, c.system);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace move_to_applications_test {

TEST_F(MoveToApplicationsTest, TheOfferLiftsTheBlackFirst) {
    // The launch helper would run past the offer, so the program is composed here and the black is
    // shown in between.
    program = composeProgram(desk.platform(), {.host = &host});
    program->launch();
    program->controller().performBlackOutNow();
    // At 0.9 s the offer has not come yet and the screen is still black. The next 0.3 s bring the
    // offer, so whatever lifts the black falls into that step.
    desk.runLoop().advanceBy(0.9);
    ASSERT_TRUE(program->controller().isBlackShown());
    desk.runLoop().advanceBy(0.3);
    ASSERT_EQ(alerts().asked().size(), 1u);
    // The line names the prompt as the reason, which tells this apart from a dismissal by the
    // user.
    EXPECT_EQ(logLinesStartingWith("dismissed (move to Applications prompt)"), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto

namespace nokto {
namespace {
namespace move_to_applications_test {

// What stands at a place decides whether it is taken: an earlier copy is replaced, anything else is left
// as it is and the first free name beside it is taken.
TEST_F(MoveToApplicationsTest, APlaceHoldingSomethingElseIsPassedOverForAFreeName) {
    struct Case {
        const char* name;
        std::function<void(MoveToApplicationsTest&)> arrange;
        std::string expected; // relative to the sim's root
    };
    // A folder without app-info.json is not an earlier copy, whatever its name.
    auto userFolder = [](const std::string& place) { testing::writeFile(place + "/precious.txt", "mine"); };
    // The names are tried in the order Nokto, Nokto 2, Nokto 3. An earlier copy at Nokto 2 ends
    // the search there, since it may be replaced. A copy in the user's own place is preferred to a
    // new free name in the system place, as the last case shows.
    const std::vector<Case> cases{
        {"a user folder at the system place",
         [&](MoveToApplicationsTest& t) { userFolder(t.systemPlace); }, "/opt/Nokto 2"},
        {"user folders at the system place and beside it",
         [&](MoveToApplicationsTest& t) {
             userFolder(t.systemPlace);
             userFolder(t.systemPlace + " 2");
         },
         "/opt/Nokto 3"},
        {"an earlier copy beside a user folder",
         [&](MoveToApplicationsTest& t) {
             userFolder(t.systemPlace);
             testing::writeFixtureTree(t.systemPlace + " 2");
         },
         "/opt/Nokto 2"},
        {"a user folder at the home place",
         [&](MoveToApplicationsTest& t) { userFolder(t.homePlace); }, "/opt/Nokto"},
        {"a user folder at the system place and a copy at home",
         [&](MoveToApplicationsTest& t) {
             userFolder(t.systemPlace);
             testing::writeFixtureTree(t.homePlace);
         },
         "/home/Applications/Nokto"},
    };
    launch();
    ASSERT_TRUE(moveForTesting());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied and made anew, so a numbered copy from one case cannot shift
        // the number expected in the next.
        for (const std::string& folder : {desk.paths().systemApplications(), desk.paths().homeApplications()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        c.arrange(*this);
        const auto destination = moveForTesting()->destinationFor(source);
        ASSERT_TRUE(destination.ok()) << destination.error().description;
        EXPECT_EQ(destination.value(), root + c.expected);
    }
}

// The user's folder of the same name at the destination survives the whole move byte for byte; the copy
// lands beside it.
TEST_F(MoveToApplicationsTest, AUserFolderAtTheDestinationIsUntouchedByTheMove) {
    testing::writeFile(systemPlace + "/precious.txt", "my notes\n");
    // The length is given because a plain C string would end at the leading zero. It counts the
    // eight bytes written here and the terminating zero after them.
    testing::writeFile(systemPlace + "/project/file.txt", std::string("\0binary\xff", 9));
    const auto before = testing::snapshotOf(systemPlace);
    launch();
    alerts().answer(0);
    desk.runLoop().advanceBy(1);

    ASSERT_EQ(desk.programCopies().started().size(), 1u);
    // The user's folder holds the plain name, so the copy that is started must be the one in Nokto
    // 2.
    EXPECT_EQ(desk.programCopies().started()[0].executable, systemPlace + " 2/bin/nokto");
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_EQ(testing::snapshotOf(systemPlace), before);
    EXPECT_TRUE(fs::exists(systemPlace + " 2/app-info.json"));
}

// A tree that is not the release's own folder is neither offered nor moved, even when asked: the refusal
// says why and nothing anywhere changes.
TEST_F(MoveToApplicationsTest, AFolderThatIsNotTheReleasesOwnIsRefused) {
    struct Case {
        const char* name;
        // The refused tree is not the usual source in each case, so the case itself says where it
        // is.
        std::function<std::string(MoveToApplicationsTest&)> arrange; // answers the tree
        std::string message;                                          // after "Nokto can't be moved from <tree>: "
    };
    const std::vector<Case> cases{
        {"a release unpacked flat into Downloads",
         [](MoveToApplicationsTest& t) {
             const std::string downloads = t.root + "/home/Downloads";
             fs::remove_all(t.source);
             testing::writeFixtureTree(downloads, {"1.0.0", "10"});
             testing::signTree(downloads, testing::testMakerKeyPath());
             // The photo is added after the signing and is therefore missing from the signed list.
             // That is how the program can tell it from its own files and name it.
             testing::writeFile(downloads + "/holiday.jpg", "photo");
             return downloads;
         },
         "the folder also holds files that are not part of Nokto, such as \"holiday.jpg\"."},
        {"the home folder",
         [](MoveToApplicationsTest& t) {
             const std::string home = t.root + "/home";
             // No signature is written here, yet the expected reason is the home folder, so that
             // check comes before the one for the signed list. The same holds for the next case.
             testing::writeFixtureTree(home, {"1.0.0", "10"});
             return home;
         },
         "it is your home folder, not a folder of its own."},
        {"a folder holding the home folder",
         [](MoveToApplicationsTest& t) {
             testing::writeFixtureTree(t.root, {"1.0.0", "10"});
             return t.root;
         },
         "that folder holds your home folder."},
        {"no signed file list",
         [](MoveToApplicationsTest& t) {
             fs::remove(t.source + "/signature.json");
             return t.source;
         },
         "its signed list of files is missing or damaged, so what else the folder holds can't be told."},
        {"another program's tree",
         [](MoveToApplicationsTest& t) {
             testing::writeFixtureTree(t.source, {"1.0.0", "10", "org.example.other"});
             // The tree is signed again after the change, so the identifier is what remains wrong,
             // not a damaged list.
             testing::signTree(t.source, testing::testMakerKeyPath());
             return t.source;
         },
         "it is not a Nokto release folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh t;
        t.SetUp();
        const std::string tree = c.arrange(t);
        t.desk.paths().setExecutable(tree + "/bin/nokto");
        // Only bin is compared, because the tree may be as large as the simulated root itself,
        // where the test and the program have other folders.
        const auto before = testing::snapshotOf(tree + "/bin");
        const std::string refusal = "Nokto can't be moved from " + tree + ": " + c.message;

        t.launch();
        EXPECT_TRUE(t.alerts().asked().empty()) << "no offer";
        EXPECT_EQ(logLinesStartingWith("move to Applications: not offered, " + refusal), 1);

        ASSERT_TRUE(t.moveForTesting());
        // The move is started directly, past the missing offer, so the refusal has to be made
        // again at this point and not only when offering.
        t.moveForTesting()->startMove(tree);
        ASSERT_EQ(t.alerts().asked().size(), 1u);
        EXPECT_EQ(t.alerts().asked()[0].message, "Nokto couldn't be moved");
        EXPECT_NE(t.alerts().asked()[0].informativeText.find("(" + refusal + ")"), std::string::npos)
            << t.alerts().asked()[0].informativeText;
        EXPECT_TRUE(t.desk.programCopies().started().empty());
        // An empty system folder shows that the refusal came before a staging folder was made.
        EXPECT_EQ(testing::namesIn(t.desk.paths().systemApplications()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(t.homePlace));
        EXPECT_EQ(testing::snapshotOf(tree + "/bin"), before);
        // A refusal does not use up the offer, so a copy unpacked properly later can still make
        // it.
        EXPECT_FALSE(t.offered());
        t.alerts().answer(1);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
