// The activity backends on real components: /proc, a private PulseAudio server and the session bus.
#include "activity/Activity.h"
#include "activity/ActivityMonitoring.h"
#include "backends/linux/DisplayIdleLocks.h"
#include "backends/linux/LinuxProcesses.h"
#include "backends/linux/PulseAudio.h"
#include "backends/linux/QtRunLoop.h"
#include "common/Log.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {
namespace {
namespace activity_backends_test {

std::string besideTests(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// A program started by a test in a process group of its own, ended with that group when this goes away.
class Spawned {
public:
    // `input` and `output` name files for the standard streams; output may also be "pipe" to read lines.
    explicit Spawned(const std::vector<std::string>& arguments, const std::string& input = "/dev/null",
                     const std::string& output = "pipe") {
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
        if (output == "pipe" && pipe(fds) == 0) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY, 0);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0)
            close(fds[1]);
        m_out = fds[0];
    }
    ~Spawned() {
        end();
        if (m_out >= 0)
            close(m_out);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line the program writes; empty at its end.
    std::string line() {
        std::string text;
        char ch = 0;
        while (m_out >= 0 && read(m_out, &ch, 1) == 1 && ch != '\n')
            text.push_back(ch);
        return text;
    }
    void end() {
        if (m_pid <= 0)
            return;
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

void pause(double seconds) {
    test::waitUntil([] { return false; }, seconds);
}

TEST(ActivityProcessesTest, ARequestedProcessWhoseChildSpinsACoreReadsAboutOneHundredPercent) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    test::ensureApplication();
    QtRunLoop loop;
    LinuxProcesses processes;
    struct NoSettings final : Defaults {
        Value value(const std::string&) const override { return Value(); }
        void set(const std::string&, const Value&) override {}
        void remove(const std::string&) override {}
        std::vector<std::string> keys() const override { return {}; }
        SubscriptionId onChange(std::function<void()>) override { return 0; }
        void unsubscribe(SubscriptionId) override {}
    } settings;
    Activity sampler(processes, loop, settings);
    Spawned parent({"/bin/sh", "-c", "yes > /dev/null & wait"});
    ASSERT_GT(parent.pid(), 0);
    for (int pass = 0; pass < 4; ++pass) {
        sampler.sample({parent.pid()});
        pause(1.0);
    }
    const int percent = sampler.latestWorkerSamples(parent.pid());
    EXPECT_GE(percent, 60);
    EXPECT_LE(percent, 140);
    EXPECT_EQ(sampler.appBusy(parent.pid(), {}), true);
    EXPECT_FALSE(processes.list().empty());
    EXPECT_EQ(processes.times(999999999), std::nullopt) << "a pid that does not exist is none";
}

// The program on the real desktop with a private sound server of its own.
class ActivityDesktopTest : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        runtime = std::filesystem::temp_directory_path() / ("nokto-pulse-" + std::to_string(getpid()));
        std::filesystem::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        socket = (runtime / "native").string();
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        startServer();
        X11DesktopFixture::SetUp();
    }
    void TearDown() override {
        X11DesktopFixture::TearDown();
        server.reset();
        unsetenv("PULSE_SERVER");
        std::error_code error;
        std::filesystem::remove_all(runtime, error);
    }

    // -n: no configuration; its own socket, a null sink and source, no autospawn, no pid file.
    void startServer() {
        server.reset();
        const std::string home = runtime.string();
        server = std::make_unique<Spawned>(
            std::vector<std::string>{"env", "XDG_RUNTIME_DIR=" + home, "HOME=" + home, "pulseaudio", "-n",
                                     "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                                     "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                                     "-L", "module-null-sink sink_name=nullsink",
                                     "-L", "module-null-source source_name=nullsource"},
            "/dev/null", "/dev/null");
        ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(socket); }, 10));
    }

    std::unique_ptr<Spawned> play() {
        return std::make_unique<Spawned>(std::vector<std::string>{"pacat", "--raw", "--device=nullsink"}, "/dev/zero",
                                         "/dev/null");
    }
    std::unique_ptr<Spawned> record() {
        return std::make_unique<Spawned>(std::vector<std::string>{"parec", "--raw", "--device=nullsource"},
                                         "/dev/null", "/dev/null");
    }

    ActivityMonitoring& monitoring() { return dynamic_cast<ActivityMonitoring&>(controller->activity()); }
    const AudioActivity::Snapshot& audioNow() { return monitoring().audioWatcher().current(); }

    std::filesystem::path runtime;
    std::string socket;
    std::unique_ptr<Spawned> server;
};

TEST_F(ActivityDesktopTest, PlayersAndRecordersShowSoonAfterTheirNoticeAndARestartIsSurvived) {
    ASSERT_TRUE(test::waitUntil([&] { return monitoring().audioStatusMetrics().listWatched; }, 5));
    const std::int64_t readingsBefore = monitoring().audioStatusMetrics().scans;
    auto player = play();
    // Well before the 2-s reading: a notice asked for it.
    ASSERT_TRUE(test::waitUntil([&] { return audioNow().output.count(player->pid()) > 0; }, 1.5));
    EXPECT_LE(monitoring().audioStatusMetrics().scans - readingsBefore, 3);
    EXPECT_FALSE(audioNow().input.count(player->pid()));

    auto recorder = record();
    ASSERT_TRUE(test::waitUntil([&] { return audioNow().input.count(recorder->pid()) > 0; }, 1.5));
    EXPECT_EQ(audioNow().micNames, (std::vector<std::string>{"parec"}));
    EXPECT_TRUE(monitoring().audioWatcher().inputRecently(3.5));

    // The server goes away and comes back on the same socket; the watch follows it.
    player.reset();
    recorder.reset();
    server.reset();
    ASSERT_TRUE(test::waitUntil([&] { return audioNow().output.empty() && audioNow().input.empty(); }, 5));
    startServer();
    ASSERT_TRUE(test::waitUntil([&] { return monitoring().audioStatusMetrics().listWatched; }, 5));
    pause(0.3);
    auto again = play();
    EXPECT_TRUE(test::waitUntil([&] { return audioNow().output.count(again->pid()) > 0; }, 1.5));
}

TEST_F(ActivityDesktopTest, ScreenSaverLocksOfOthersAreListedUntilTheyEndAndCountForTheirApp) {
    DisplayIdleLocks watcher;
    // Each lock that begins or ends is told on this thread.
    int notices = 0;
    ASSERT_TRUE(watcher.observeLockChanges([&] { ++notices; }));
    ASSERT_TRUE(test::waitUntil([&] { return watcher.isMonitoring(); }, 2));
    Spawned service({besideTests("nokto_dbus_peer"), "screensaver"});
    ASSERT_EQ(service.line(), "ready");

    auto listed = [&](pid_t pid, const std::string& reason) {
        for (const DisplayIdleLock& lock : watcher.displayIdleLocks())
            if (lock.pid == pid && lock.name.asString() == reason)
                return true;
        return false;
    };
    {
        const int before = notices;
        Spawned client({besideTests("nokto_dbus_peer"), "inhibit", "watching a film"});
        ASSERT_FALSE(client.line().empty());
        ASSERT_TRUE(test::waitUntil([&] { return listed(client.pid(), "watching a film"); }, 2));
        EXPECT_TRUE(test::waitUntil([&] { return notices > before; }, 2));
        const int whileHeld = notices;
        client.end();
        EXPECT_TRUE(test::waitUntil([&] { return !listed(client.pid(), "watching a film"); }, 2))
            << "a client that leaves the bus leaves its locks";
        EXPECT_TRUE(test::waitUntil([&] { return notices > whileHeld; }, 2));
    }
    {
        Spawned client({besideTests("nokto_dbus_peer"), "inhibit", "presenting", "0.5"});
        ASSERT_FALSE(client.line().empty());
        ASSERT_TRUE(test::waitUntil([&] { return listed(client.pid(), "presenting"); }, 2));
        EXPECT_TRUE(test::waitUntil([&] { return !listed(client.pid(), "presenting"); }, 3))
            << "UnInhibit ends the lock while the client stays";
        EXPECT_EQ(kill(client.pid(), 0), 0);
    }

    // Our own lock: asked of the running owner, seen by the monitor under our pid, given back on release.
    const std::optional<std::uint32_t> own = watcher.hold("keeping the film awake");
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(test::waitUntil([&] { return listed(getpid(), "keeping the film awake"); }, 2));
    watcher.release(*own);
    EXPECT_TRUE(test::waitUntil([&] { return !listed(getpid(), "keeping the film awake"); }, 2));

    // Only the name's owner is watched: when it changes hands, the new owner's answers are seen.
    service.end();
    Spawned nextService({besideTests("nokto_dbus_peer"), "screensaver"});
    ASSERT_EQ(nextService.line(), "ready");
    {
        Spawned client({besideTests("nokto_dbus_peer"), "inhibit", "reading"});
        ASSERT_FALSE(client.line().empty());
        EXPECT_TRUE(test::waitUntil([&] { return listed(client.pid(), "reading"); }, 2));
    }

    // An app whose child holds such a lock and plays counts with the lock's reason. The shell runs the two
    // children and then becomes the app's window.
    const std::string script = "'" + besideTests("nokto_dbus_peer") + "' inhibit 'video' >/dev/null & " +
                               "pacat --raw --device=nullsink </dev/zero >/dev/null & exec '" +
                               besideTests("nokto_x11_client") + "' 3366AA 100 100 300 200 Player";
    Spawned app({"/bin/sh", "-c", script});
    ASSERT_FALSE(app.line().empty()) << "the window exists";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const MediaResult media = controller->readMediaNow();
            const auto reason = media.reasons.find(app.pid());
            return media.appPIDs.count(app.pid()) && reason != media.reasons.end() &&
                   reason->second == "video power assertion" && media.audioPIDs.count(app.pid());
        },
        5));
}

// A sound server that starts after the program, into a folder that did not exist yet, is reached as soon as it
// makes its socket: no attempt on a timer is due for minutes by then.
TEST(PulseAudioTest, AServerStartedLaterIsReachedWhenItMakesItsSocket) {
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / ("nokto-late-pulse-" + std::to_string(getpid()));
    const std::filesystem::path folder = runtime / "pulse";
    const std::string socket = (folder / "native").string();
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    {
        PulseAudio audio;
        EXPECT_FALSE(audio.reachable());
        pause(1.5);
        std::filesystem::create_directory(folder);
        const std::string home = runtime.string();
        Spawned server({"env", "XDG_RUNTIME_DIR=" + home, "HOME=" + home, "pulseaudio", "-n", "--daemonize=no",
                        "--use-pid-file=no", "--exit-idle-time=-1", "-L",
                        "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                       "/dev/null", "/dev/null");
        ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(socket); }, 10));
        EXPECT_TRUE(test::waitUntil([&] { return audio.reachable(); }, 2));
    }
    unsetenv("PULSE_SERVER");
    std::error_code error;
    std::filesystem::remove_all(runtime, error);
}

// Without a system bus the locks of logind cannot be read; a system bus that starts later, in a folder that did
// not exist yet, is seen making its socket, and logind's locks are read at once rather than on the next look
// for the bus. Once logind runs, a lock taken is read on its notice, not on a timer.
TEST(DisplayIdleLocksTest, ASystemBusStartedLaterIsSeenAndLogindsLocksRead) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("nokto-late-system-bus-" + std::to_string(getpid()));
    const std::filesystem::path folder = root / "dbus";
    const std::string socket = (folder / "system_bus_socket").string();
    std::filesystem::create_directories(root);
    const std::string address = "unix:path=" + socket;
    const char* desktopBus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string desktopAddress = desktopBus ? desktopBus : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    {
        DisplayIdleLocks watcher;
        ASSERT_TRUE(test::waitUntil([&] { return watcher.isMonitoring(); }, 2));
        pause(0.5);
        std::filesystem::create_directory(folder);
        Spawned bus({"dbus-daemon", "--session", "--nofork", "--address=" + address}, "/dev/null", "/dev/null");
        ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(socket); }, 5));
        Spawned logind({"env", "DBUS_SESSION_BUS_ADDRESS=" + address, besideTests("nokto_dbus_peer"), "logind",
                        "presenting", "2.5"});
        ASSERT_EQ(logind.line(), "ready");
        auto listed = [&] {
            for (const DisplayIdleLock& lock : watcher.displayIdleLocks())
                if (lock.pid == logind.pid() && lock.name.asString() == "presenting")
                    return true;
            return false;
        };
        pause(1.0);
        EXPECT_FALSE(listed());
        ASSERT_EQ(logind.line(), "locked");
        EXPECT_TRUE(test::waitUntil(listed, 1.0));
    }
    if (desktopAddress.empty())
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        setenv("DBUS_SYSTEM_BUS_ADDRESS", desktopAddress.c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// The log of the program launched in this process, read back; whether a line holds `text`.
bool inProgramLog(const std::string& text) {
    std::ifstream in(LogFile::logPath());
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void screenshotTo(const std::string& name) {
    const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
    std::filesystem::create_directories(shots);
    test::run({"import", "-window", "root", shots + "/" + name});
}

// With a short idle delay and nobody at the keyboard the screens go black by themselves; moving the
// pointer brings the desktop back.
TEST_F(ActivityDesktopTest, TheScreenGoesBlackWhenIdleAndThePointerWakesIt) {
    LogFile::configure(desktop->platform().paths.logs());
    Platform p = desktop->platform();
    p.defaults.set("wakeEffect", Value("instant"));
    test::TestClient client(0xFF0000, {100, 120, 300, 200}, "desk");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == 0xFF0000; }));
    p.defaults.set("idleSeconds", Value(2));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isBlackShown(); }, 6));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == 0x000000; }));
    screenshotTo("idle-black-out.png");
    EXPECT_TRUE(inProgramLog("black out (idle); kept: nothing [none]"));

    ASSERT_TRUE(test::waitUntil([&] { return p.clock.uptime() > controller->blackout.graceUntil + 0.1; }));
    ASSERT_EQ(test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == 0xFF0000; }));
    EXPECT_TRUE(inProgramLog("dismissed ("));
    LogFile::configure("");
}

// An app whose child holds an idle lock and plays stays lit through the idle black-out, whole since only
// the video is not asked for, and the screen is kept on for it.
TEST_F(ActivityDesktopTest, APlayingAppWithAnIdleLockStaysLitThroughTheIdleBlackOut) {
    LogFile::configure(desktop->platform().paths.logs());
    Platform p = desktop->platform();
    p.defaults.set("wakeEffect", Value("instant"));
    p.defaults.set("videoOnly", Value(false));
    Spawned service({besideTests("nokto_dbus_peer"), "screensaver"});
    ASSERT_EQ(service.line(), "ready");
    pause(0.5); // the lock watch sees locks taken after it started
    const std::string script = "'" + besideTests("nokto_dbus_peer") + "' inhibit 'video' >/dev/null & " +
                               "pacat --raw --device=nullsink </dev/zero >/dev/null & exec '" +
                               besideTests("nokto_x11_client") + "' 3366AA 100 120 300 200 Player";
    Spawned app({"/bin/sh", "-c", script});
    ASSERT_FALSE(app.line().empty()) << "the window exists";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const MediaResult media = controller->readMediaNow();
            return media.appPIDs.count(app.pid()) > 0;
        },
        5));
    const test::TestClient other(0xFF0000, {600, 120, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 220) == 0xFF0000; }));

    p.defaults.set("idleSeconds", Value(2));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isBlackShown(); }, 6));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(750, 220) == 0x000000; })) << "the other window goes black";
    EXPECT_EQ(pixel(250, 220), 0x3366AA) << "the playing app stays lit";
    ASSERT_TRUE(controller->lighting.kept);
    EXPECT_EQ(controller->lighting.kept->pid, app.pid());
    EXPECT_TRUE(test::waitUntil([&] { return inProgramLog("keep screen on: true (media: "); }, 3));
    screenshotTo("idle-black-out-playing-app-lit.png");
    LogFile::configure("");
}

} // namespace
} // anonymous namespace
} // namespace nokto
