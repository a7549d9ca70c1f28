/*
 * Exercises the log end to end: tests call logLine and read back the file it leaves, using real
 * files, links, pipes and forked processes. The folder set through LogFile::configure applies to
 * the whole process, so the fixture sets it before each test and a test that needs another folder
 * sets it again. Lines that meet a lock held by another process wait in a queue, and repeats of
 * one message are held back as a count. A test that depends on either must therefore call
 * LogFile::writePending before it reads the file or ends its process.
 */
#include "common/FlightRecorder.h"
#include "common/Log.h"
#include "common/RepeatedLineFolder.h"
#include "backends/sim/SimPaths.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nokto {
namespace {
namespace log_test {

namespace fs = std::filesystem;

using test::readFile;

// std::getline drops the newline and yields no extra entry after the last one: "a\nb\n" and "a\nb"
// both give two lines. A test that cares about the closing newline has to look at the text itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file of exactly `size` bytes, made without writing them.
void makeFileOfSize(const std::string& path, off_t size) {
    // ftruncate extends the empty file with zero bytes, so the result holds no newline. A line
    // appended to it would share its first line with those zeros and fail the shape checks below.
    // A failed ASSERT here leaves this helper but not the test that called it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Gives each test its own SimPaths folder and the full names of the current and the rotated log in
// it.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // logLine takes no path, so this must come before a test's first line. The two names below
        // are spelled out here on purpose: a renamed log file has to fail these tests.
        LogFile::configure(paths.logs());
        log = paths.logs() + "/Umbrafold.log";
        old = paths.logs() + "/Umbrafold.old.log";
    }
    // Replaces the process-wide folder, so that a later test's lines do not go to a path belonging
    // to this one.
    void TearDown() override { LogFile::configure(""); }

    SimPaths paths;
    std::string log;
    std::string old;
};

TEST_F(LogTest, LineIsTimePidAndEscapedMessage) {
    struct Case {
        std::string message;
        std::string written;
    };
    // Control characters are written as escapes, so a message with a newline cannot start what
    // looks like a second log line. The text with a NUL needs its length, 14, because construction
    // from a plain literal would stop after "nul". C2 85 is the UTF-8 form of U+0085, a line break
    // to some readers, and is escaped too; the accented letter and the dash are printable and stay
    // as they are.
    const std::vector<Case> cases = {
        {"status: idle 12s", "status: idle 12s"},
        {"", ""},
        {"pin: Mail\n2025-01-31T08:05:09Z [1] forged", "pin: Mail\\n2025-01-31T08:05:09Z [1] forged"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0bell\x07 del\x7F", 14), "nul\\x00bell\\x07 del\\x7F"},
        {"next\xC2\x85line", "next\\u0085line"},
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
    };
    for (const Case& c : cases)
        logLine(c.message);

    const std::string text = readFile(log);
    const std::vector<std::string> lines = linesOf(text);
    // One line for each message proves that no newline got through. It is an ASSERT because the
    // loop below indexes lines by case number.
    ASSERT_EQ(lines.size(), cases.size()) << text;
    // The first group takes the process id, the second the rest of the line. An empty message
    // still leaves the space after the bracket, and the second group then matches nothing.
    const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z \[(\d+)\] (.*)$)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
        EXPECT_EQ(match[1].str(), std::to_string(::getpid()));
        EXPECT_EQ(match[2].str(), cases[i].written);
    }
    // linesOf hides a missing final newline, so it is checked on the raw text. Without it the next
    // line would be joined to this one.
    EXPECT_EQ(text.back(), '\n');

    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask leaves the permission bits alone, dropping the file type that st_mode also carries.
    // Only the owner may read or write the log.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogTest, MissingFolderIsCreated) {
    // The folder goes away after configure has run, so it is logLine that has to make it again
    // when it opens the file.
    fs::remove_all(paths.logs());
    logLine("edge: first");
    EXPECT_NE(readFile(log).find("edge: first\n"), std::string::npos);
}

// The size is compared before a line is added, and only a size above 5,000,000 bytes rotates. At
// exactly 5,000,000 the first line is still appended; that puts the file over the limit, so the
// second line moves it away and starts a new one.
TEST_F(LogTest, RotatesOnlyAboveThreshold) {
    makeFileOfSize(log, 5'000'000);
    logLine("at threshold");
    EXPECT_FALSE(fs::exists(old));
    // Kept to recognise the file later: after the rotation the old log must have exactly this
    // size, which shows that it is the full log and that nothing was added to it.
    const auto grown = fs::file_size(log);
    EXPECT_GT(grown, 5'000'000u);

    // An old log is already in place, so the rotation has to replace it. The full log also gets a
    // wider mode, so the 0600 checked at the end must belong to the newly made file and not be
    // carried over.
    std::ofstream(old) << "older old log\n";
    ::chmod(log.c_str(), 0644);
    logLine("after threshold");
    EXPECT_EQ(fs::file_size(old), grown) << "the full log becomes the old log, replacing the older one";
    const std::vector<std::string> lines = linesOf(readFile(log));
    // Exactly one line means that the new file started empty. Had the full file stayed, the zero
    // bytes would still stand in front of this text.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("] after threshold"));
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Places a link or a folder where the log expects a plain file or a real folder, logs two lines,
// and checks that neither the link's target nor the watched file changes.
TEST_F(LogTest, LinksAndStrangeFilesAreNeverWrittenThrough) {
    enum class Trap { LogIsLink, OldLogIsLink, OldLogIsFolder, FolderIsLink };
    for (Trap trap : {Trap::LogIsLink, Trap::OldLogIsLink, Trap::OldLogIsFolder, Trap::FolderIsLink}) {
        // Each trap gets a fresh set of folders, so the leftovers of one cannot set off or hide
        // another. The log is pointed at the new folder before the trap is laid.
        SimPaths local;
        const std::string folder = local.logs();
        LogFile::configure(folder);
        const std::string target = local.temporary() + "/target";
        std::ofstream(target) << "untouched\n";
        // The file whose existence and size are compared before and after. For the linked folder
        // it is changed below to the place where a followed link would put the log.
        std::string watched = folder + "/Umbrafold.log";
        switch (trap) {
        case Trap::LogIsLink:
            fs::create_symlink(target, folder + "/Umbrafold.log");
            break;
        case Trap::OldLogIsLink:
            // One byte above the limit, so the next line has to rotate and so meets the trap at
            // the old log's name. A smaller file would be appended to and would not touch that
            // name.
            makeFileOfSize(watched, 5'000'001);
            fs::create_symlink(target, folder + "/Umbrafold.old.log");
            break;
        case Trap::OldLogIsFolder:
            makeFileOfSize(watched, 5'000'001);
            fs::create_directory(folder + "/Umbrafold.old.log");
            break;
        case Trap::FolderIsLink: {
            const std::string real = local.temporary() + "/realLogs";
            fs::create_directory(real);
            // The real folder must go first, since a link cannot be created under a name that is
            // taken.
            fs::remove_all(folder);
            fs::create_directory_symlink(real, folder);
            watched = real + "/Umbrafold.log";
            break;
        }
        }
        // fs::exists follows links, so for the linked log this is true and speaks of the target.
        // For the linked folder it is false, and the check after the two lines demands that no
        // file has appeared there.
        const bool existed = fs::exists(watched);
        const auto sizeBefore = existed ? fs::file_size(watched) : 0;
        ::testing::internal::CaptureStderr();
        logLine("one");
        // The second line gives a repeated notice the chance to show.
        logLine("two");
        const std::string notice = ::testing::internal::GetCapturedStderr();
        // The log cannot say that it is off, so standard error says it, once.
        if (trap == Trap::FolderIsLink) {
            EXPECT_NE(notice.find("the log is off"), std::string::npos) << notice;
            // The first newline must also be the last character, which means one line. For an
            // empty notice both sides would be npos and agree, so the check before this one is
            // needed to demand that there is text.
            EXPECT_EQ(notice.find('\n'), notice.size() - 1) << notice;
        }
        EXPECT_EQ(readFile(target), "untouched\n") << static_cast<int>(trap);
        EXPECT_EQ(fs::exists(watched), existed) << static_cast<int>(trap);
        // The linked log is left out because its size would be that of the target, whose whole
        // content has just been compared.
        if (existed && trap != Trap::LogIsLink) {
            // With the old log's name blocked, the full file is neither moved nor allowed to grow:
            // it stays at 5,000,001 bytes and both lines are left out of it.
            EXPECT_EQ(fs::file_size(watched), sizeBefore) << static_cast<int>(trap);
        }
    }
}

// Two processes log at once; every line must arrive whole, exactly once, in its writer's order.
void expectWholeLinesFromTwoWriters(const std::string& folder, const std::string& text) {
    // Holds the next line number expected from each writer. A name seen for the first time starts
    // at 0, which is the number of each writer's first line.
    std::map<std::string, int> next;
    std::size_t total = 0;
    // The whole line must match, down to the padding at its end, so text from the other writer in
    // the middle of it or a piece cut off its front breaks the shape.
    const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z \[\d+\] writer (\w) line (\d+) x+$)");
    for (const std::string& line : linesOf(text)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << "torn line: " << line.substr(0, 80);
        int& expected = next[match[1].str()];
        EXPECT_EQ(std::stoi(match[2].str()), expected);
        ++expected;
        ++total;
    }
    (void)folder;
    // Looking up a name that was not seen creates it with 0, so a writer that logged nothing fails
    // here. The total also catches lines under some third name.
    EXPECT_EQ(next["a"], 400);
    EXPECT_EQ(next["b"], 400);
    EXPECT_EQ(total, 800u);
}

// Forks writers "a" and "b", which inherit the configured folder, and returns once both have
// ended. The caller may then read a file that no longer changes.
void runTwoWriters() {
    std::vector<pid_t> children;
    for (const char* name : {"a", "b"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to leave through _exit inside this branch. Going on would fork again in
        // the loop and run the rest of the test a second time, and a normal exit would run
        // handlers that belong to the parent.
        if (child == 0) {
            // Long lines make a torn write likely if the lock did not hold.
            const std::string padding(3000, 'x');
            // Two writers with 400 lines of a little over 3,000 bytes make about 2.4 million
            // bytes. That is below the rotation limit, so all 800 lines stay in one file; a much
            // larger count or padding would split them over two.
            for (int i = 0; i < 400; ++i)
                logLine(std::string("writer ") + name + " line " + std::to_string(i) + " " + padding);
            // Lines that met the other writer's lock are queued; a process that ends writes them first.
            ::_exit(LogFile::writePending(std::chrono::seconds(10)) ? 0 : 1);
        }
        children.push_back(child);
    }
    // Both children are started before either is waited for, or they would not overlap. Exit code
    // 1 means that a writer still had queued lines after ten seconds.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST_F(LogTest, TwoProcessesNeverInterleaveOrLoseLines) {
    runTwoWriters();
    expectWholeLinesFromTwoWriters(paths.logs(), readFile(log));
}

// The file starts one byte over the limit, so whichever writer comes first rotates it. The other
// must notice the change and not go on appending to the file that was moved.
TEST_F(LogTest, RotationByOneProcessLeavesTheOtherAppendingToTheNewFile) {
    makeFileOfSize(log, 5'000'001);
    runTwoWriters();
    // An unchanged size shows both that no line landed in the moved file and that no second
    // rotation put another file in its place.
    EXPECT_EQ(fs::file_size(old), 5'000'001u) << "only the full file was rotated, once";
    expectWholeLinesFromTwoWriters(paths.logs(), readFile(log));
}

// Another process may hold the file's lock as long as it likes: lines queue without waiting on it and
// reach the file whole and in order once it lets go. The queue is capped: past the cap the oldest lines go,
// and one line in their place counts them.
TEST_F(LogTest, ALockHeldByAnotherProcessQueuesLinesUpToTheCap) {
    struct Case {
        std::size_t queued;
        std::size_t dropped;
    };
    for (const Case& k : {Case{50, 0}, Case{LogFile::pendingCap + 25, 25}}) {
        SCOPED_TRACE(k.queued);
        // Starts each case from an empty log, since the line counts below are exact.
        std::filesystem::remove(log);
        // Creates the file, which the child opens without O_CREAT, and leaves the one line that
        // comes before the queued ones.
        logLine("before");
        // Two pipes set the order: over the first the child says that it holds the lock, over the
        // second the parent tells it to let go.
        int locked[2];
        int release[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(release), 0);
        // The lock must belong to another process, because fcntl locks do not conflict within one
        // process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY);
            // The zeroed start and length cover the whole file, however far it grows.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            char byte = 0;
            // The outcome is carried to the exit code instead of being acted on here. The byte is
            // sent in either case, so the parent does not wait forever when the lock could not be
            // taken.
            const bool held = fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0;
            (void)!::write(locked[1], "x", 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(held ? 0 : 1);
        }
        char byte = 0;
        // Blocks until the child has tried for the lock. Without this wait the first lines could
        // be written before the lock exists.
        ASSERT_EQ(::read(locked[0], &byte, 1), 1);

        for (std::size_t i = 0; i < k.queued; ++i)
            logLine("queued " + std::to_string(i));
        EXPECT_EQ(linesOf(readFile(log)).size(), 1u) << "nothing is written past another's lock";
        // One millisecond is enough, as the child keeps the lock until it is told otherwise. False
        // reports that lines are still queued.
        EXPECT_FALSE(LogFile::writePending(std::chrono::milliseconds(1)));

        // The child ends after this byte, and its lock ends with it. Waiting for the child before
        // writePending makes sure that the lock is gone.
        ASSERT_EQ(::write(release[1], "x", 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(LogFile::writePending(std::chrono::seconds(1)));
        const std::vector<std::string> lines = linesOf(readFile(log));
        const std::size_t kept = k.queued - k.dropped;
        // The line from before, perhaps the line that counts the dropped ones, and the kept lines:
        // 1 + 0 + 50 in the first case, 1 + 1 + pendingCap in the second.
        ASSERT_EQ(lines.size(), 1 + (k.dropped ? 1 : 0) + kept);
        std::size_t at = 1;
        if (k.dropped) {
            EXPECT_TRUE(lines[at].ends_with("] log: " + std::to_string(k.dropped) +
                                            " older lines dropped while another process held the log's lock"))
                << lines[at];
            ++at;
        }
        // The number logged starts at the count of dropped lines, while the position in the file
        // moves on its own. This checks that the newest lines survived and that their order did.
        for (std::size_t i = k.dropped; i < k.queued; ++i, ++at)
            EXPECT_TRUE(lines[at].ends_with("] queued " + std::to_string(i))) << lines[at];
        for (int fd : {locked[0], locked[1], release[0], release[1]})
            ::close(fd);
    }
}

TEST_F(LogTest, HookRecordsEverythingButGeometry) {
    installLogHook();
    // The recorder is shared by the whole process and may hold events of other tests. The process
    // id and the fixture's address make these messages recognisable.
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    struct Case {
        std::string message;
        bool recorded;
    };
    // Only the exact beginning "geometry:" keeps a message out of the recorder; a capital, a
    // leading space or a missing colon lets it in. The last message shows that the recorder
    // receives the text with its real newline, while the file gets it escaped on one line.
    const std::vector<Case> cases = {
        {"geometry: band " + tag, false},
        {"Geometry: band " + tag, true},
        {" geometry: band " + tag, true},
        {"geometry band " + tag, true},
        {"status: a\nb " + tag, true},
    };
    for (const Case& c : cases)
        logLine(c.message);

    const FlightDump dump = FlightRecorder::shared().dump(1, 0);
    for (const Case& c : cases) {
        // Counts matches instead of stopping at the first, so a message recorded twice fails as
        // well.
        int found = 0;
        for (const FlightEvent& e : dump.events)
            if (e.event == c.message) {
                ++found;
                EXPECT_EQ(e.site, "log");
                EXPECT_EQ(e.detail, "");
                // The recorder's times carry milliseconds, unlike those in the file, which end at
                // the second.
                EXPECT_TRUE(std::regex_match(e.timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
            }
        EXPECT_EQ(found, c.recorded ? 1 : 0) << c.message;
    }
    // The file receives all of them, geometry included.
    EXPECT_EQ(linesOf(readFile(log)).size(), cases.size());
}

// A dump that cannot be written says so in the log instead of passing in silence.
TEST_F(LogTest, FailedFlightDumpIsLogged) {
    // A plain file used as a folder makes the write fail for root too, which a folder without
    // write permission would not.
    const std::string notAFolder = paths.logs() + "/plain-file";
    std::ofstream(notAFolder) << "x";
    const std::string unwritable = notAFolder + "/Nokto-flight.json";

    EXPECT_FALSE(writeFlightDump(unwritable, 1738310710.0));
    EXPECT_TRUE(writeFlightDump(paths.logs() + "/Nokto-flight.json", 1738310711.0));

    // The file writer names the cause first; the flight line follows once, and the dump that was written says
    // nothing.
    const std::vector<std::string> lines = linesOf(readFile(log));
    // Two lines for two dumps: both come from the failed one. The ASSERT guards the indexing
    // below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("files: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("flight: cannot write the flight dump to " + unwritable), std::string::npos) << lines[1];
}

// A flood of one message is written a few times, then counted; the count is written once the burst is over
// (or when the run ends), so the lines before the flood stay in the file.
TEST_F(LogTest, AFloodOfOneMessageIsCountedInsteadOfWritten) {
    logLine("before the flood");
    // The fixture's address makes it unlikely that an earlier test has logged the same text and
    // already used up the few that are written in full.
    const std::string flood = "session bus: refused a call " + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    for (int i = 0; i < 1000; ++i) {
        logLine(flood);
        logLine("other " + std::to_string(i % 2)); // interleaved lines of other kinds fold on their own
    }
    // Writes out the counts still held back, which could otherwise be missing from the file
    // because their window has not passed yet.
    ASSERT_TRUE(LogFile::writePending(std::chrono::seconds(1)));
    const std::vector<std::string> lines = linesOf(readFile(log));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].ends_with("] before the flood"));
    long plain = 0;
    long counted = 0;
    for (const std::string& line : lines) {
        // A line with a count has more text after the message, so it is not taken for a plain one.
        if (line.ends_with("] " + flood))
            ++plain;
        if (line.find("] " + flood + " … and ") != std::string::npos)
            ++counted;
    }
    EXPECT_EQ(plain, static_cast<long>(RepeatedLineFolder::writtenPerWindow));
    // At least one, not exactly one: if the loop runs past the end of a window, a count is written
    // for each stretch.
    EXPECT_GE(counted, 1);
    // Three kinds of message repeat here, each with its few full lines; the 10 leaves room for the
    // first line and the counts. Without folding there would be 2,001 lines.
    EXPECT_LT(lines.size(), 3 * RepeatedLineFolder::writtenPerWindow + 10);
}

// The log cannot say that it is off: standard error does, once, and names why.
TEST_F(LogTest, ALogThatCannotBeWrittenSaysSoOnceOnStandardError) {
    // The said field is the part of the notice that names the cause; the system's own error text
    // is in brackets.
    struct Case {
        const char* label;
        bool needsUnprivileged;
        const char* said;
    };
    for (const Case& c : {Case{"the folder's parent is a file", false, "cannot be made (Not a directory)"},
                          Case{"the folder is read-only", true, "cannot be written (Permission denied)"}}) {
        SCOPED_TRACE(c.label);
        if (c.needsUnprivileged && ::geteuid() == 0)
            continue; // root writes into a read-only folder
        SimPaths local;
        std::string folder = local.logs() + "/read-only";
        // Mode 0500 lets the owner enter and list the folder but not create a file in it. In the
        // other case the path runs through a plain file, so the folder itself cannot be made.
        if (c.needsUnprivileged) {
            fs::create_directories(folder);
            ::chmod(folder.c_str(), 0500);
        } else {
            std::ofstream(local.logs() + "/a-file") << "x";
            folder = local.logs() + "/a-file/logs";
        }
        int errors[2];
        ASSERT_EQ(::pipe(errors), 0);
        // The log runs in a child so that standard error can be pointed at the pipe without
        // touching the test's own output.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            LogFile::configure(folder);
            logLine("first");
            // A second failing line, so that a notice given for each line would show up as two.
            logLine("second");
            ::_exit(0);
        }
        ::close(errors[1]);
        std::string said;
        char buffer[512];
        // Reads until end of file, which comes only when no write end is open. The parent has
        // therefore closed its own above, and the child's go when it ends; with the parent's left
        // open this loop would not finish.
        for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(errors[0]);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(linesOf(said).size(), 1u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("the log is off"), std::string::npos) << said;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
