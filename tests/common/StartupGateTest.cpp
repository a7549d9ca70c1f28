/*
 * Checks how a starting process decides between carrying on and yielding to a copy that already
 * runs. The fixture builds a gate from callbacks over a scripted peer list, and simulated time
 * moves only when the loop is advanced, so long waits cost no real time. A run of the gate
 * combines the lock, the peer list and the launch arguments; the tests then read its answer, the
 * paths it opened, the log and the lock descriptor. The lock is static state that outlives a gate,
 * so it has to be released between runs.
 */
#include "common/StartupGate.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace startup_gate_test {

constexpr const char* bundle = "local.umbrafold";
constexpr const char* display = ":5";

// The gate over a scripted list of running copies on the simulated desktop's clock. Opening a copy runs the
// script's reaction (a copy may quit while it is asked).
class StartupGateTest : public ::testing::Test {
protected:
    SimDesktop desk;
    // Built from desk, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string caches = desk.paths().caches() + "/gate";
    std::vector<RunningPeerDescriptor> apps;
    std::vector<std::string> opened;
    std::string handed;
    // Reactions keyed by bundle path; a path with no entry stands for a copy that stays running
    // when asked.
    std::map<std::string, std::function<void()>> onOpen;

    // Sends the log to the simulated desktop's folder, where logs() reads it back.
    void SetUp() override { LogFile::configure(desk.paths().logs()); }
    void TearDown() override {
        StartupGate::releaseInstanceLock();
        LogFile::configure("");
    }

    // Process 100 is the starting copy itself, which is why the tests list it among apps with age
    // 0. The callbacks read apps through this on each call, so a quit() during a run shows in the
    // next listing.
    StartupGate gate() {
        return StartupGate(StartupGate::Services{
            desk.runLoop(), desk.defaults(), caches, "/home/u", 100,
            [this] { return apps; },
            [this] {
                std::vector<std::string> paths;
                // Leaves out this process, ended copies and copies without a path, since only a
                // path can be opened.
                for (const auto& a : apps)
                    if (a.pid != 100 && !a.isTerminated && a.bundlePath)
                        paths.push_back(*a.bundlePath);
                return paths;
            },
            [this](const std::string& path) {
                // Recorded before the reaction runs, so a copy that quits while asked still counts
                // as opened.
                opened.push_back(path);
                if (auto it = onOpen.find(path); it != onOpen.end())
                    it->second();
            },
            [this](Seconds s) { desk.runLoop().advanceBy(s); },
            {},
            display,
            handed});
    }

    // The age is subtracted from the simulated clock: age 10 gives a launch date ten seconds ago,
    // age 0 one of this moment.
    RunningPeerDescriptor copy(std::int32_t pid, const std::string& path, Seconds age) {
        return {pid, std::string(bundle), false, desk.runLoop().now() - age, path};
    }
    void quit(std::int32_t pid) {
        std::erase_if(apps, [pid](const RunningPeerDescriptor& a) { return a.pid == pid; });
    }

    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        // Drops everything up to and including the first "] ", so "[stamp] text" becomes "text"
        // and the tests need not know the stamp.
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
    bool logged(const std::string& prefix) const {
        for (const auto& l : logs())
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Holds the lock as another process would: a separate open file description.
    int holdLockElsewhere(const std::string& onDisplay = display) {
        // The folder may not exist yet, because the gate has not necessarily run before this.
        std::filesystem::create_directories(caches);
        const std::string path = caches + "/" + StartupGate::instanceLockFileName(bundle, onDisplay);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a clash fail at once instead of hanging the test. The caller owns the
        // descriptor, and closing it gives the lock up.
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }
};

// Either Applications folder beats any other place whatever the list order; with no copy in one,
// the first listed wins, as /opt/a does over /opt/b. An empty list gives no path.
TEST_F(StartupGateTest, PreferredPeerPathPrefersApplicationsFolders) {
    struct Case {
        std::vector<std::string> paths;
        std::optional<std::string> chosen;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"/home/u/Downloads/nokto", "/Applications/nokto"}, "/Applications/nokto"},
        {{"/home/u/Downloads/nokto", "/home/u/Applications/nokto"}, "/home/u/Applications/nokto"},
        {{"/opt/a/nokto", "/opt/b/nokto"}, "/opt/a/nokto"},
        {{"/home/uX/Applications/nokto", "/opt/b/nokto"}, "/home/uX/Applications/nokto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupGate::preferredPeerPath(c.paths, "/home/u"), c.chosen);
}

TEST_F(StartupGateTest, LockIsTakenOnceAndRefusedWhileAnotherHoldsIt) {
    EXPECT_TRUE(StartupGate::acquireInstanceLock(caches, bundle, display));
    EXPECT_GE(StartupGate::instanceLockDescriptor(), 0);
    EXPECT_TRUE(StartupGate::acquireInstanceLock(caches, bundle, display)); // already held
    StartupGate::releaseInstanceLock();
    EXPECT_EQ(StartupGate::instanceLockDescriptor(), -1);

    const int other = holdLockElsewhere();
    EXPECT_FALSE(StartupGate::acquireInstanceLock(caches, bundle, display));
    // A refused attempt must leave no descriptor behind, as -1 is how "not held" reads.
    EXPECT_EQ(StartupGate::instanceLockDescriptor(), -1);
    close(other);
}

TEST_F(StartupGateTest, TheLockIsPerDisplay) {
    // Colons and slashes turn into underscores while dots and digits stay, so the display name
    // cannot add a folder level: "host/unix:10.0" becomes "host_unix_10.0".
    EXPECT_EQ(StartupGate::instanceLockFileName(bundle, ":0"), "local.umbrafold.instance._0.lock");
    EXPECT_EQ(StartupGate::instanceLockFileName(bundle, "host/unix:10.0"), "local.umbrafold.instance.host_unix_10.0.lock");
    // Another display's copy holds its own lock; this display's is still free.
    const int other = holdLockElsewhere(":6");
    EXPECT_TRUE(StartupGate::acquireInstanceLock(caches, bundle, display));
    EXPECT_GE(StartupGate::instanceLockDescriptor(), 0);
    close(other);
}

// A lock file that cannot be used gives way to an abstract socket, which still lets only one copy run.
TEST_F(StartupGateTest, ALinkOrAFolderInTheLockPlaceFallsBackToTheSocket) {
    std::filesystem::create_directories(caches);
    const std::string lockPath = caches + "/" + StartupGate::instanceLockFileName(bundle, display);
    const std::string target = caches + "/elsewhere";
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        // Clears the link left by the first round so the folder can take its place; remove_all
        // removes a link itself, not what it points to.
        std::filesystem::remove_all(lockPath);
        if (kind == 0)
            std::filesystem::create_symlink(target, lockPath);
        else
            std::filesystem::create_directory(lockPath);
        EXPECT_TRUE(StartupGate::acquireInstanceLock(caches, bundle, display));
        EXPECT_GE(StartupGate::instanceLockDescriptor(), 0);
        // The link dangles, so creating a file through it would have made the target appear.
        EXPECT_FALSE(std::filesystem::exists(target)) << "the link was followed";

        // Held by this process, the name is refused to any other socket: another copy would be told no.
        const int descriptor = StartupGate::instanceLockDescriptor();
        // Frees the abstract name first, or the bind below would fail against this process's own
        // socket.
        StartupGate::releaseInstanceLock();
        const int other = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = StartupGate::instanceSocketName(bundle, display);
        // An abstract name starts with a zero byte, already there from the zeroed address, so the
        // text goes in from index 1. The length passed to bind is exact because every byte within
        // it belongs to the name; passing the whole structure would bind a different, zero-padded
        // one.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&address),
                       socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
                  0);
        EXPECT_FALSE(StartupGate::acquireInstanceLock(caches, bundle, display));
        EXPECT_EQ(StartupGate::instanceLockDescriptor(), -1);
        close(other);
        EXPECT_GE(descriptor, 0);
    }
    // The folder still blocks the lock file, but the name is free again and no peer is listed, so
    // the whole gate lets this copy start.
    EXPECT_FALSE(gate().shouldExit(std::string(bundle), "/opt/nokto", {"nokto"}));
}

TEST_F(StartupGateTest, ASecondLaunchReopensTheFirstAndExits) {
    // The first copy holds the lock, even within its first 3 seconds.
    apps = {copy(100, "/opt/new/nokto", 0), copy(7, "/opt/nokto", 1)};
    const int other = holdLockElsewhere();
    EXPECT_TRUE(gate().shouldExit(std::string(bundle), "/opt/new/nokto", {"nokto"}));
    // Only the peer is opened, never the starting copy's own path, although both are in apps.
    EXPECT_EQ(opened, std::vector<std::string>{"/opt/nokto"});
    EXPECT_TRUE(logged("another copy runs (/opt/nokto); asked it for Settings, this one (/opt/new/nokto) quits"));
    close(other);
}

TEST_F(StartupGateTest, TheHandOverLineNamesTheURLsHanded) {
    apps = {copy(100, "/opt/new/nokto", 0), copy(7, "/opt/nokto", 1)};
    const int other = holdLockElsewhere();
    // With URLs to pass on, the log line says "handed it" and lists them, in place of "asked it
    // for Settings".
    handed = "nokto://blackout nokto://pin";
    EXPECT_TRUE(gate().shouldExit(std::string(bundle), "/opt/new/nokto", {"nokto", "nokto://blackout", "nokto://pin"}));
    EXPECT_TRUE(logged("another copy runs (/opt/nokto); handed it nokto://blackout nokto://pin, this one (/opt/new/nokto) "
                       "quits"));
    close(other);
}

TEST_F(StartupGateTest, OnlyCopiesOlderThanThreeSecondsWithDateAndPathCountWhileLocked) {
    RunningPeerDescriptor noDate = copy(8, "/opt/c/nokto", 10);
    noDate.launchDate.reset();
    RunningPeerDescriptor noPath = copy(9, "/opt/d/nokto", 10);
    noPath.bundlePath.reset();
    RunningPeerDescriptor otherApp = copy(10, "/opt/e/other", 10);
    otherApp.bundleIdentifier = "other";
    // Each peer fails on one count alone: 7 is one second old, 8 has no date, 9 has no path and 10
    // carries another identifier. The lock is free, so this copy takes it and asks nobody.
    apps = {copy(100, "/opt/new/nokto", 0), copy(7, "/opt/b/nokto", 1), noDate, noPath, otherApp};
    EXPECT_FALSE(gate().shouldExit(std::string(bundle), "/opt/new/nokto", {"nokto"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_GE(StartupGate::instanceLockDescriptor(), 0);
}

TEST_F(StartupGateTest, CopiesThatQuitWhileAskedLetThisOneCarryOn) {
    apps = {copy(100, "/opt/new/nokto", 0), copy(7, "/Applications/nokto", 10), copy(8, "/opt/nokto", 10)};
    onOpen["/Applications/nokto"] = [this] { quit(7); };
    onOpen["/opt/nokto"] = [this] { quit(8); };
    EXPECT_FALSE(gate().shouldExit(std::string(bundle), "/opt/new/nokto", {"nokto"}));
    // The preferred copy is asked first; once it is gone the gate goes on to the next, and it
    // carries on only when none is left.
    EXPECT_EQ(opened, (std::vector<std::string>{"/Applications/nokto", "/opt/nokto"}));
    EXPECT_TRUE(logged("the other copy quit meanwhile; this one (/opt/new/nokto) carries on"));

    // The second copy asked stays: this one quits.
    StartupGate::releaseInstanceLock();
    opened.clear();
    // The reactions emptied the list in the first run, so it is rebuilt. Copy 7 still quits when
    // asked, which makes copy 8 the one that decides.
    apps = {copy(100, "/opt/new/nokto", 0), copy(7, "/Applications/nokto", 10), copy(8, "/opt/nokto", 10)};
    onOpen["/opt/nokto"] = [] {};
    EXPECT_TRUE(gate().shouldExit(std::string(bundle), "/opt/new/nokto", {"nokto"}));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(StartupGateTest, UpdateRelaunchWaitsUntilThePreviousCopyHasEnded) {
    // The previous copy takes 8 s to quit: the new one waits for it rather than handing over to it.
    apps = {copy(100, "/opt/nokto", 0), copy(7, "/opt/nokto", 60)};
    // Fires only as the gate's own waiting advances the simulated loop, so the peer disappears in
    // the middle of the wait.
    desk.runLoop().postAfter(8.0, [this] { quit(7); });
    const WallTime start = desk.runLoop().now();
    EXPECT_FALSE(gate().shouldExit(std::string(bundle), "/opt/nokto", {"nokto", "--nokto-updated-relaunch"}));
    EXPECT_GE(desk.runLoop().now() - start, 8.0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(settings::moveToApplicationsOffered.stored(desk.defaults()), true);

    // With no other copy alive there is no wait, and the flag is still set.
    StartupGate::releaseInstanceLock();
    // Removed so that the check below proves the second run stores the flag itself.
    desk.defaults().remove("moveToApplicationsOffered");
    const WallTime again = desk.runLoop().now();
    EXPECT_FALSE(gate().shouldExit(std::string(bundle), "/opt/nokto", {"nokto", "--nokto-updated-relaunch"}));
    EXPECT_EQ(desk.runLoop().now(), again);
    EXPECT_EQ(settings::moveToApplicationsOffered.stored(desk.defaults()), true);
}

TEST_F(StartupGateTest, UpdateRelaunchGivesUpOnAPreviousCopyThatNeverQuits) {
    // The old copy hangs: after 30 s the wait ends with its line, and the lock and the running copies decide.
    apps = {copy(100, "/opt/nokto", 0), copy(7, "/opt/old/nokto", 60)};
    const Seconds start = desk.runLoop().uptime();
    EXPECT_TRUE(gate().shouldExit(std::string(bundle), "/opt/nokto", {"nokto", "--nokto-updated-relaunch"}));
    const Seconds waited = desk.runLoop().uptime() - start;
    EXPECT_GE(waited, 30.0);
    // The wait may overshoot its 30 second limit, but by less than half a second.
    EXPECT_LT(waited, 30.5);
    EXPECT_TRUE(logged("update relaunch: still waiting for the previous copy (7) to quit"));
    EXPECT_TRUE(logged("update relaunch: the previous copy (7) did not quit within 30 s; starting up anyway"));
    // The lock is free here, yet the hung copy is 60 seconds old with a date and a path, so it
    // counts as running and gets asked.
    EXPECT_EQ(opened, (std::vector<std::string>{"/opt/old/nokto"}));
}

TEST_F(StartupGateTest, NoBundleStartsAtOnceAndAMoveHandoffThatCannotCompleteQuits) {
    apps = {copy(7, "/opt/nokto", 10)};
    // Without a bundle identifier the gate answers before it takes the lock or asks anyone, even
    // though copy 7 is old enough to count.
    EXPECT_FALSE(gate().shouldExit(std::nullopt, "/opt/nokto", {"nokto"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(StartupGate::instanceLockDescriptor(), -1);

    EXPECT_TRUE(gate().shouldExit(std::string(bundle), "/opt/nokto", {"nokto", "--oled-move-handoff", "/x", "n"}));
    // The prefix stops at the colon, leaving the reason that follows it open.
    EXPECT_TRUE(logged("move handoff rejected before controller startup: "));
}

} // namespace
} // anonymous namespace
} // namespace nokto
