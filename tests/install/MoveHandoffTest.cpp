// The handoff's files on real folders: which tickets and folders a moved copy accepts, and how its wait
// for the source ends. The wait runs on the simulated clock.
#include "install/MoveHandoff.h"
#include "backends/sim/SimRunLoop.h"
#include "install/HandoffFiles.h"
#include "install/UpdateFiles.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace move_handoff_test {

namespace fs = std::filesystem;
constexpr const char* bundle = "local.umbrafold";
// The claim must be given this same text as its last argument, and ready.json and committed repeat
// it, so a record left by a different move does not match.
constexpr const char* nonce = "8F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8";
constexpr std::int32_t sourcePid = 4100;

// The fixture lays out both ends of a handoff in a scratch folder: a source tree, a destination
// tree and the handoff folder beside the destination. SetUp builds an acceptable state, a test
// bends it, writeTicket puts the ticket on disk, and claim or awaitCommit judges the result. The
// members are public because the table cases are lambdas that take a MoveHandoffTest&, and a
// derived test may not reach protected members through a reference to the base.
class MoveHandoffTest : public ::testing::Test {
public:
    SimRunLoop clock;
    testing::ScratchFolder scratch;
    std::string source = scratch / "Downloads/Nokto";
    std::string destination = scratch / "Applications/Nokto";
    std::string directory = scratch / "Applications/.oled-move-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    std::vector<MoveHandoff::Peer> peers;
    MoveHandoff::Ticket ticket;
    std::vector<std::string> logged;

    void SetUp() override {
        // SetUp also runs in the middle of a test, between table cases, so it first deletes the
        // folder with the claimed.json or committed an earlier case left there.
        fs::remove_all(directory);
        testing::writeFixtureTree(source);
        testing::writeFixtureTree(destination);
        fs::create_directories(directory);
        // The mode is set explicitly because create_directories applies the umask, while a claim
        // refuses 0750 and 0600 alike.
        chmod(directory.c_str(), 0700);
        // 29 s lies just inside the window: a ticket that expires 31 s ahead is refused.
        ticket = {nonce, sourcePid, source, destination, bundle, MoveHandoff::referenceTime(clock.now()) + 29};
        peers = {{sourcePid, source}};
    }

    // The write answers an optional error, so false means success. A fatal assertion here leaves
    // only this helper; the calling test goes on.
    void writeTicket() { ASSERT_FALSE(writeFileAtomically(directory, "handoff.json", MoveHandoff::encodeTicket(ticket))); }
    // The extra -v shows that the flag is searched for and need not come first. The folder and the
    // nonce must follow it in this order.
    std::vector<std::string> arguments() const { return {"/x/nokto", "-v", "--oled-move-handoff", directory, nonce}; }
    MoveResult<MoveHandoff> claim() { return MoveHandoff::claim(arguments(), destination, bundle, peers, clock.now()); }

    // The wait moves time itself through the second entry, so a minute of waiting takes no real
    // minute. The peers are passed as a function, so that a change to the list during the wait is
    // seen at the next look.
    MoveHandoff::Waiting waiting() {
        return {clock, [this](Seconds s) { clock.advanceBy(s); }, [this] { return peers; },
                [this](const std::string& line) { logged.push_back(line); }};
    }
};

// A fixture of its own for each case of a table.
struct Fresh final : MoveHandoffTest {
    void TestBody() override {}
};

// Each case changes one thing of a good handoff; every one is refused and leaves the files untouched.
TEST_F(MoveHandoffTest, ClaimRefusesEveryTicketOrFolderThatDoesNotHoldUp) {
    struct Case {
        const char* name;
        std::function<void(MoveHandoffTest&)> change;
    };
    const std::vector<Case> cases{
        {"folder 0750", [](MoveHandoffTest& t) { chmod(t.directory.c_str(), 0750); }},
        {"folder 0600", [](MoveHandoffTest& t) { chmod(t.directory.c_str(), 0600); }},
        {"another location",
         [](MoveHandoffTest& t) {
             t.destination = t.scratch / "Elsewhere/Nokto";
             testing::writeFixtureTree(t.destination);
         }},
        {"expired", [](MoveHandoffTest& t) { t.ticket.expires = MoveHandoff::referenceTime(t.clock.now()) - 1; }},
        {"more than 30 s ahead", [](MoveHandoffTest& t) { t.ticket.expires = MoveHandoff::referenceTime(t.clock.now()) + 31; }},
        {"source equals destination",
         [](MoveHandoffTest& t) {
             t.ticket.source = t.destination;
             t.peers = {{sourcePid, t.destination}};
         }},
        {"source no longer runs", [](MoveHandoffTest& t) { t.peers.clear(); }},
        {"another process at the source", [](MoveHandoffTest& t) { t.peers = {{sourcePid + 1, t.source}}; }},
        {"another nonce", [](MoveHandoffTest& t) { t.ticket.nonce = "00000000-0000-4000-8000-000000000000"; }},
        {"another identifier", [](MoveHandoffTest& t) { t.ticket.bundleID = "other.app"; }},
        {"no pid", [](MoveHandoffTest& t) { t.ticket.sourcePID = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.change(*this);
        // The ticket is written after the change, because several cases alter the ticket itself
        // and the claim reads it from the file.
        writeTicket();
        const auto claimed = claim();
        ASSERT_FALSE(claimed.ok());
        EXPECT_EQ(claimed.error().code, "invalid");
        // An accepted claim turns handoff.json into claimed.json, so finding the first and not the
        // second shows that the refusal came before that step.
        EXPECT_TRUE(somethingAt(directory + "/handoff.json"));
        EXPECT_FALSE(somethingAt(directory + "/claimed.json"));
    }
}

TEST_F(MoveHandoffTest, ClaimRefusesAFolderOfAnotherOwner) {
    writeTicket();
    // Only a privileged process may give a folder away. Such a process can still read the ticket
    // afterwards, so the refusal that follows is about the owner and not about a failed read.
    if (chown(directory.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the folder to another user here (not root)";
    const auto claimed = claim();
    ASSERT_FALSE(claimed.ok());
    EXPECT_EQ(claimed.error().code, "invalid");
    EXPECT_TRUE(somethingAt(directory + "/handoff.json"));
}

// The ticket, the arguments and the destination all go through links, while the peer list names
// the real source. The claim succeeds only if Dl/Nokto and Downloads/Nokto count as the same
// place, and likewise Apps and Applications.
TEST_F(MoveHandoffTest, ClaimComparesResolvedPathsOnBothSides) {
    fs::create_directory_symlink(scratch / "Applications", scratch / "Apps");
    fs::create_directory_symlink(scratch / "Downloads", scratch / "Dl");
    ticket.source = scratch / "Dl/Nokto";
    ticket.destination = scratch / "Apps/Nokto";
    writeTicket();
    // The claim helper would pass the real paths, so the call is spelled out. The folder keeps its
    // own last name, since that name is checked too.
    const auto claimed = MoveHandoff::claim(
        {"nokto", "--oled-move-handoff", scratch / ("Apps/" + fs::path(directory).filename().string()), nonce},
        scratch / "Apps/Nokto", bundle, {{sourcePid, source}}, clock.now());
    ASSERT_TRUE(claimed.ok()) << claimed.error().description;
    EXPECT_TRUE(somethingAt(directory + "/claimed.json"));
    EXPECT_FALSE(somethingAt(directory + "/handoff.json"));
    EXPECT_EQ(claimed.value().ticket(), ticket);
}

TEST_F(MoveHandoffTest, ClaimRefusesMissingArgumentsAndAFolderNamedOtherwise) {
    writeTicket();
    // The list stops after the folder, so the nonce is missing although everything on disk is in
    // order.
    EXPECT_FALSE(MoveHandoff::claim({"nokto", "--oled-move-handoff", directory}, destination, bundle, peers, clock.now()).ok());
    const std::string wrongName = scratch / "Applications/.oled-move-not-a-uuid";
    // Renaming keeps the mode, the owner and the ticket inside, so the name alone differs. It
    // still has the right prefix; what follows the prefix is no UUID.
    fs::rename(directory, wrongName);
    EXPECT_FALSE(MoveHandoff::claim({"nokto", "--oled-move-handoff", wrongName, nonce}, destination, bundle, peers,
                                    clock.now())
                     .ok());
}

// How the wait for the source ends, from the moment the ticket is claimed.
TEST_F(MoveHandoffTest, TheWaitEndsAsTheSourceDoes) {
    struct Case {
        const char* name;
        // Run at each virtual second of the wait, with the seconds passed.
        std::function<void(MoveHandoffTest&, int)> script;
        // No value means that the wait ends well and the moved copy may go on.
        std::optional<std::string> error;
    };
    // The bytes are a parameter so that a case can write something close to the nonce but not
    // equal to it.
    auto commit = [](MoveHandoffTest& t, const std::string& bytes) {
        ASSERT_FALSE(writeFileAtomically(t.directory, "committed", bytes));
    };
    // The nonce plus a line end is no confirmation, so that case ends like the one without any
    // committed file once the source leaves at 2 s. After a true confirmation the source may take
    // its time: leaving at 41 s is still fine, running on at 60 s is not.
    const std::vector<Case> cases{
        {"confirmed, then quits", [&](MoveHandoffTest& t, int s) {
             if (s == 1) commit(t, nonce);
             if (s == 2) t.peers.clear();
         }, std::nullopt},
        {"committed with a line end", [&](MoveHandoffTest& t, int s) {
             if (s == 1) commit(t, std::string(nonce) + "\n");
             if (s == 2) t.peers.clear();
         }, "sourceStopped"},
        {"claimed.json removed", [](MoveHandoffTest& t, int s) {
             if (s == 3) fs::remove(t.directory + "/claimed.json");
         }, "invalid"},
        {"ended without committed", [](MoveHandoffTest& t, int s) {
             if (s == 2) t.peers.clear();
         }, "sourceStopped"},
        {"never confirms", [](MoveHandoffTest&, int) {}, "timedOut"},
        {"confirmed, quits 40 s later", [&](MoveHandoffTest& t, int s) {
             if (s == 1) commit(t, nonce);
             if (s == 41) t.peers.clear();
         }, std::nullopt},
        {"confirmed, still runs at 60 s", [&](MoveHandoffTest& t, int s) {
             if (s == 1) commit(t, nonce);
         }, "timedOut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // SetUp does not empty the log, so it is done here.
        logged.clear();
        writeTicket();
        const auto claimed = claim();
        ASSERT_TRUE(claimed.ok());
        // The clock runs on from case to case, so the seconds of a script are counted from this
        // point.
        const Seconds start = clock.uptime();
        int lastSecond = 0;
        MoveHandoff::Waiting w = waiting();
        // The script is hooked into the step the wait itself takes, so files and peers change
        // between two of its looks, as they would with a real second process.
        w.runFor = [&](Seconds s) {
            clock.advanceBy(s);
            // Many small steps can add up to 0.9999999999 instead of 1, which the cast would cut
            // to 0; the tiny addend prevents that.
            const int second = static_cast<int>(clock.uptime() - start + 1e-9);
            // A script runs once for each new second, however many steps fall into it. A step
            // longer than a second would skip numbers, and a case waiting for s == 1 could miss
            // its moment.
            if (second != lastSecond)
                c.script(*this, lastSecond = second);
        };
        const auto error = claimed.value().awaitCommit(w);
        // Comparing optionals checks in one go whether there is an error and which code it has.
        EXPECT_EQ(error ? std::optional(error->code) : std::nullopt, c.error);
    }
}

TEST_F(MoveHandoffTest, AConfirmedSourceStillRunningAfterAMinuteIsGivenUpWithALogLine) {
    writeTicket();
    const auto claimed = claim();
    ASSERT_TRUE(claimed.ok());
    // The confirmation is there before the wait begins, so the whole minute measured below is
    // spent waiting for the process to go.
    ASSERT_FALSE(MoveHandoff::writeCommitted(directory, nonce));
    const Seconds start = clock.uptime();
    const auto error = claimed.value().awaitCommit(waiting());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, "The Move handoff did not finish in time.");
    EXPECT_NEAR(clock.uptime() - start, 60.0, 0.1);
    // This must be fatal, because the next line reads the second entry.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "move handoff: the original copy (pid 4100) still runs 60 s after confirming the Move; giving up");
}

TEST_F(MoveHandoffTest, ReadyAndCommittedHoldExactlyWhatTheSourceReads) {
    writeTicket();
    const auto claimed = claim();
    ASSERT_TRUE(claimed.ok());
    ASSERT_FALSE(claimed.value().writeReady(777));
    const auto ready = MoveHandoff::decodeReady(testing::readFile(directory + "/ready.json"));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->nonce, nonce);
    EXPECT_EQ(ready->pid, 777);
    ASSERT_FALSE(MoveHandoff::writeCommitted(directory, nonce));
    // The comparison is byte for byte because the waiting side rejects even an added line end.
    EXPECT_EQ(testing::readFile(directory + "/committed"), nonce);
    // Cut to 32 bits, 5000000000 would become 705032704, which looks like a usable pid and could
    // name an unrelated process. The number has to be refused, not shortened.
    EXPECT_FALSE(MoveHandoff::decodeTicket(R"({"nonce":"a","sourcePID":5000000000,"source":"s","destination":"d",
        "bundleID":"b","expires":1})")) << "a pid beyond 32 bits is no ticket";
    EXPECT_FALSE(MoveHandoff::decodeReady(R"({"nonce":"a"})"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
