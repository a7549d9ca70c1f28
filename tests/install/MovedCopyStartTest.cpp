// The moved copy's start through the start-up gate, on real folders and the simulated clock: a good
// handoff ends with the source in the Trash, the handoff folder gone and the desktop entries running the
// moved copy; a tampered one is refused with its log line, and nothing is touched.
#include "install/MovedCopyStart.h"
#include "common/StartupGate.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "install/HandoffFiles.h"
#include "install/MadeFolders.h"
#include "install/UpdateFiles.h"
#include "support/LogLines.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace nokto {
namespace {
namespace moved_copy_start_test {

namespace fs = std::filesystem;
// The ticket, the services and the gate all take this one identifier, so a handoff in these tests
// isn't refused for a mismatch between them.
constexpr const char* bundle = "local.umbrafold";
// Goes into the ticket and, separately, into the start arguments. The "another nonce" case changes
// the ticket alone, which makes the two disagree.
constexpr const char* nonce = "8F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8";
constexpr pid_t sourcePid = 4100;

// The members are public because the tamper functions and Fresh work on a fixture from outside.
// SetUp lays out the state a source leaves behind just before it waits; a test then writes the
// ticket, sets what the source does, and calls gateExits.
class MovedCopyStartTest : public ::testing::Test {
public:
    // Must stay the first member: the paths below, the services and the folder records read it in
    // their initialisers, and members are initialised in declaration order.
    SimDesktop desk;
    std::string root = desk.paths().root();
    std::string source = root + "/home/Downloads/Nokto";
    std::string destination = desk.paths().systemApplications() + "/Nokto";
    std::string directory = desk.paths().systemApplications() + "/.oled-move-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    std::string trash = root + "/home/.local/share/Trash/files";
    // The expiry is 0 until SetUp sets it, because it depends on the simulated clock. Changes to
    // the ticket count only if they are made before writeTicket encodes it.
    MoveHandoff::Ticket ticket{nonce, sourcePid, source, destination, bundle, 0};
    // What the source does while the moved copy waits, by virtual second.
    std::function<void(int)> sourceScript = [](int) {};
    // Waiting goes through advance rather than straight to the run loop. That is what lets
    // sourceScript act while the moved copy waits; a wait that bypassed it would leave the source
    // silent.
    MovedCopyStart movedCopy{MovedCopyStart::Services{desk.runLoop(), [this](Seconds s) { advance(s); },
                                                      desk.programCopies(), desk.paths(), bundle,
                                                      [](const std::string& line) { logLine(line); }}};
    Seconds start = 0;
    const MadeFolders made{desk.paths().logs()};

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        // The source is signed because it has to count as the release's own folder before it may
        // be trashed. A test that adds a file to it afterwards breaks exactly that condition.
        testing::writeFixtureTree(source, {"1.0.0", "10"});
        testing::signTree(source, testing::testMakerKeyPath());
        testing::writeFixtureTree(destination);
        // The handoff folder as the source made it: recorded, then made and marked.
        const std::string token = made.record(directory);
        testing::writeFixtureTree(directory + "/previous.app", {"0.9.0", "5"});
        desk.programCopies().setTrashFolder(trash);
        // Set explicitly so the mode doesn't depend on the umask. The same folder with 0770 is
        // refused in the tampering table.
        chmod(directory.c_str(), 0700);
        made.mark(directory, token);
        desk.paths().setExecutable(destination + "/bin/nokto");
        desk.programCopies().addProcess(sourcePid, source + "/bin/nokto", true);
        // Leaves 29 virtual seconds for the handoff. The "expired" case takes 60 off, which puts
        // the expiry 31 seconds in the past.
        ticket.expires = MoveHandoff::referenceTime(desk.runLoop().now()) + 29;
        start = desk.runLoop().uptime();
    }
    // The lock outlives the gate object, which is local to gateExits, so it has to be given back
    // here before another fixture starts a gate in the same process.
    void TearDown() override { StartupGate::releaseInstanceLock(); }

    // Calls sourceScript when the whole number of seconds since SetUp changes, with the new
    // number. Steps within one second call nothing, and a single step from 0 to 3 calls it once
    // with 3, so a script that waits for second 1 would miss it.
    void advance(Seconds s) {
        const int before = static_cast<int>(desk.runLoop().uptime() - start);
        desk.runLoop().advanceBy(s);
        const int after = static_cast<int>(desk.runLoop().uptime() - start);
        if (after != before)
            sourceScript(after);
    }
    // ASSERT_FALSE in a helper returns from the helper alone; the test goes on, though it is
    // marked as failed. It passes when the write hands back no error.
    void writeTicket() { ASSERT_FALSE(writeFileAtomically(directory, "handoff.json", MoveHandoff::encodeTicket(ticket))); }
    // The source confirms the handoff after a second and ends a second later.
    void sourceCommitsThenEnds() {
        sourceScript = [this](int second) {
            if (second == 1)
                MoveHandoff::writeCommitted(directory, nonce);
            if (second == 2)
                desk.programCopies().endProcess(sourcePid);
        };
    }
    // A file stands where the Trash's folder would be made, so the Trash refuses everything.
    void trashRefuses() {
        desk.programCopies().setTrashFolder(root + "/not-a-folder/trash");
        testing::writeFile(root + "/not-a-folder", "a file where the Trash would be");
    }

    // Runs the whole start as the program would and returns the gate's verdict: false means the
    // moved copy carries on, true means this start must end. The 4242 given here is the process
    // number the ready file later shows.
    bool gateExits() {
        StartupGate gate(StartupGate::Services{
            desk.runLoop(), desk.defaults(), desk.paths().caches() + "/gate", desk.paths().home(), 4242, {}, {}, {},
            [this](Seconds s) { advance(s); },
            [this](const std::vector<std::string>& arguments) -> std::optional<std::string> {
                // The gate takes a plain text or nothing, so the error is reduced to its
                // description. Nothing means the handoff was completed and the start may go on.
                if (const auto error = movedCopy.complete(arguments))
                    return error->description;
                return std::nullopt;
            },
            ":7"});
        return gate.shouldExit(bundle, destination + "/bin/nokto",
                               {destination + "/bin/nokto", "--oled-move-handoff", directory, nonce});
    }
};

// A fixture of its own for each case of a table.
struct Fresh final : MovedCopyStartTest {
    // TestBody is pure virtual in the base class, so an empty one is needed to create the fixture
    // by hand. GoogleTest doesn't run SetUp or TearDown for such an object; the caller must.
    void TestBody() override {}
};

TEST_F(MovedCopyStartTest, AConfirmedHandoffKeepsTheMoveAndPointsTheEntriesHere) {
    fs::create_directories(desk.paths().autostart());
    // An entry with an argument of its own, so the test can tell that the program's path is
    // replaced while --login is kept.
    testing::writeFile(desk.paths().autostart() + "/nokto.desktop", "[Desktop Entry]\nName=Nokto\nExec=nokto --login\n");
    writeTicket();
    sourceScript = [this](int second) {
        if (second == 1) {
            // The ready file has to exist by the first second. If it can't be decoded, ASSERT_TRUE
            // leaves this lambda alone, so the confirmation is never written.
            const auto ready = MoveHandoff::decodeReady(testing::readFile(directory + "/ready.json"));
            ASSERT_TRUE(ready);
            EXPECT_EQ(ready->pid, 4242);
            MoveHandoff::writeCommitted(directory, nonce);
        }
        if (second == 3)
            desk.programCopies().endProcess(sourcePid);
    };

    EXPECT_FALSE(gateExits());

    EXPECT_TRUE(settings::moveToApplicationsOffered.read(desk.defaults()));
    const std::string previous = desk.paths().systemApplications() + "/Nokto 0.9.0";
    // Both paths are the places the copies were trashed from, in order. The second is beside the
    // destination and not previous.app, so the replaced copy was renamed out of the handoff folder
    // first.
    EXPECT_EQ(desk.programCopies().trashed(), (std::vector<std::string>{source, previous}))
        << "the replaced copy goes to the Trash under a name that says what it is, from beside this one";
    EXPECT_NE(testing::readFile(trash + "/Nokto 0.9.0/app-info.json").find("0.9.0"), std::string::npos)
        << "the replaced copy is in the Trash, whole";
    EXPECT_EQ(test::logLinesStartingWith("move completed; the replaced copy moved to the Trash as \"Nokto 0.9.0\""),
              1);
    EXPECT_FALSE(somethingAt(directory));
    EXPECT_TRUE(made.records().empty()) << "the folder's record goes with it";
    const std::string quoted = "\"" + destination + "/bin/nokto\"";
    const std::string entry = testing::readFile(desk.paths().applications() + "/nokto.desktop");
    // SetUp writes no entry in the applications folder, so this one was created by the start. The
    // path is quoted inside Exec, and %u stays outside the quotes.
    EXPECT_NE(entry.find("Exec=" + quoted + " %u\n"), std::string::npos) << entry;
    EXPECT_EQ(testing::readFile(desk.paths().autostart() + "/nokto.desktop"),
              "[Desktop Entry]\nName=Nokto\nExec=" + quoted + " --login\n");
    EXPECT_EQ(test::logLinesStartingWith("move handoff rejected"), 0);
}

TEST_F(MovedCopyStartTest, ASourceOnAReadOnlyVolumeIsLeftWhereItIs) {
    desk.programCopies().setReadOnlyVolume(std::nullopt);
    writeTicket();
    sourceCommitsThenEnds();
    EXPECT_FALSE(gateExits());
    // The replaced copy is still handled as usual; the source is the one thing missing from the
    // list.
    EXPECT_EQ(desk.programCopies().trashed(),
              std::vector<std::string>{desk.paths().systemApplications() + "/Nokto 0.9.0"});
    EXPECT_TRUE(fs::exists(source + "/app-info.json"));
    EXPECT_FALSE(somethingAt(directory));
}

// The source is trashed only while it is still the release's own folder, and the replaced copy only ever
// goes to the Trash: when the Trash refuses it, it stays beside this copy under its version's name, in plain
// view, and the handoff folder goes.
TEST_F(MovedCopyStartTest, NothingButTheReleaseTreeAndTheReplacedCopyIsTrashedAndNothingIsDeleted) {
    testing::writeFile(source + "/notes.txt", "the user's own");
    trashRefuses();
    writeTicket();
    sourceCommitsThenEnds();
    // Taken before the start because previous.app is gone afterwards. It is compared with the tree
    // under its new name, which shows that the move changed nothing inside.
    const auto previousBefore = testing::snapshotOf(directory + "/previous.app");

    EXPECT_FALSE(gateExits());

    EXPECT_EQ(testing::readFile(source + "/notes.txt"), "the user's own");
    // The Trash would refuse this folder too, yet the log names the extra file: the check of the
    // source's contents decides before the Trash is asked.
    EXPECT_EQ(test::logLinesStartingWith("move completed; the original copy stays at " + source +
                                         ": Nokto can't be moved from " + source +
                                         ": the folder also holds files that are not part of Nokto, such as "
                                         "\"notes.txt\"."),
              1);
    const std::string previous = desk.paths().systemApplications() + "/Nokto 0.9.0";
    EXPECT_EQ(testing::snapshotOf(previous), previousBefore);
    EXPECT_EQ(test::logLinesStartingWith("move completed; the replaced copy stays at " + previous +
                                         ": the Trash refused it ("),
              1);
    EXPECT_FALSE(somethingAt(directory));
}

// A Trash that refuses the release's own source says so once; the source stays where it was.
TEST_F(MovedCopyStartTest, ASourceTheTrashRefusesStaysAndTheLogSaysWhy) {
    trashRefuses();
    writeTicket();
    sourceCommitsThenEnds();
    const auto sourceBefore = testing::snapshotOf(source);

    EXPECT_FALSE(gateExits());

    EXPECT_EQ(testing::snapshotOf(source), sourceBefore);
    // The reason is matched in full here, down to the folder that couldn't be used, while the test
    // above stops at the opening bracket.
    EXPECT_EQ(test::logLinesStartingWith("move completed; the original copy stays at " + source +
                                         ": the Trash refused it (the Trash folder " + root +
                                         "/not-a-folder/trash cannot take it)"),
              1);
}

TEST_F(MovedCopyStartTest, ATamperedHandoffIsRefusedAndNothingIsTouched) {
    struct Case {
        const char* name;
        std::function<void(MovedCopyStartTest&)> tamper;
    };
    // Each case breaks one condition and leaves the rest as SetUp made them, so no other check can
    // be the cause of the refusal.
    const std::vector<Case> cases{
        {"another nonce", [](MovedCopyStartTest& t) { t.ticket.nonce = "00000000-0000-4000-8000-000000000000"; }},
        {"folder open to the group", [](MovedCopyStartTest& t) { chmod(t.directory.c_str(), 0770); }},
        {"source no longer runs", [](MovedCopyStartTest& t) { t.desk.programCopies().endProcess(sourcePid); }},
        {"expired", [](MovedCopyStartTest& t) { t.ticket.expires -= 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop, folders and log for each case, so a changed mode or an ended process
        // can't carry over, and the log count below starts from zero.
        Fresh t;
        t.SetUp();
        // Has to come before writeTicket: two of the cases change the ticket in memory, and that
        // reaches the disk when it is encoded.
        c.tamper(t);
        t.writeTicket();
        const std::string before = testing::readFile(t.directory + "/handoff.json");

        EXPECT_TRUE(t.gateExits());

        EXPECT_EQ(test::logLinesStartingWith("move handoff rejected before controller startup: The Move handoff is "
                                             "missing, expired, or no longer matches the running copy."),
                  1);
        EXPECT_EQ(testing::readFile(t.directory + "/handoff.json"), before);
        // Neither file exists, so the refusal came before the moved copy claimed the ticket or
        // announced itself to the source.
        EXPECT_FALSE(somethingAt(t.directory + "/ready.json") || somethingAt(t.directory + "/claimed.json"));
        EXPECT_TRUE(t.desk.programCopies().trashed().empty());
        EXPECT_FALSE(somethingAt(t.desk.paths().applications() + "/nokto.desktop"));
        EXPECT_FALSE(settings::moveToApplicationsOffered.read(t.desk.defaults()));
        t.TearDown();
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
