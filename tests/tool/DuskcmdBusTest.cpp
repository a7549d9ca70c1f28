// duskcmd as a separate process on a private session bus: what reaches a listener, what the tool prints and
// how it exits. The app behind a command comes from fixture install trees that launch it.
#include "support/x11/TemporaryFolder.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {
namespace {
namespace duskcmd_bus_test {

namespace fs = std::filesystem;

struct Received {
    std::string member;
    std::string payload;
    bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& r) { return out << r.member << " \"" << r.payload << "\""; }

struct ToolRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

// Runs `argv` with `env` and waits for it; the outputs are small enough for the pipes.
ToolRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> args, envs;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    ToolRun run;
    run.out = readAll(out[0]);
    run.err = readAll(err[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

// A private session bus, ended when the test ends.
class PrivateBus {
public:
    PrivateBus() {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            m_address += c;
        ::close(out[0]);
    }
    ~PrivateBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& address() const { return m_address; }

private:
    pid_t m_pid = 0;
    std::string m_address;
};

// Listens for the program's signals and for connections leaving the bus.
class BusListener {
public:
    explicit BusListener(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        if (m_connection && dbus_bus_register(m_connection, &error)) {
            dbus_bus_add_match(m_connection, "type='signal',interface='local.umbrafold'", &error);
            dbus_bus_add_match(m_connection, "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'", &error);
            dbus_connection_flush(m_connection);
        }
        dbus_error_free(&error);
    }
    ~BusListener() {
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
    }
    bool connected() const { return m_connection && dbus_connection_get_is_connected(m_connection); }

    // The program's signals up to and including the one whose payload is `sentinel`, once its sender has
    // left the bus: by then the bus has passed on everything sent before it.
    std::vector<Received> receiveUntil(const std::string& sentinel) {
        std::vector<Received> received;
        std::string sentinelSender;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && dbus_connection_read_write(m_connection, 200)) {
            while (DBusMessage* message = dbus_connection_pop_message(m_connection)) {
                const bool done = take(message, sentinel, received, sentinelSender);
                dbus_message_unref(message);
                if (done)
                    return received;
            }
        }
        ADD_FAILURE() << "the sentinel signal and its sender's departure never came";
        return received;
    }

private:
    static bool take(DBusMessage* message, const std::string& sentinel, std::vector<Received>& received,
                     std::string& sentinelSender) {
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
            const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                  DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID);
            return !sentinelSender.empty() && name && sentinelSender == name && newOwner && !*newOwner;
        }
        if (!dbus_message_has_interface(message, "local.umbrafold"))
            return false;
        const char* payload = nullptr;
        if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &payload, DBUS_TYPE_INVALID))
            payload = "<no string>";
        received.push_back({dbus_message_get_member(message), payload});
        if (received.back().payload == sentinel)
            sentinelSender = dbus_message_get_sender(message);
        return false;
    }

    DBusConnection* m_connection = nullptr;
};

constexpr const char* sentinel = "sentinel: end of case";

std::string hook(const std::string& app, const std::string& event) { return "__nokto_hook__\t" + app + "\t" + event; }

class DuskcmdBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        ASSERT_TRUE(listener.connected());
        // Launchers: copies of the shell in install trees, one of another app and one of the product itself.
        makeLauncher("Host", R"({"id": "local.test.host"})");
        makeLauncher("Own", R"({"id": "local.umbrafold"})");
    }

    std::vector<std::string> environment() const {
        return {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_DATA_HOME=" + folder.path() + "/share",
                "XDG_DATA_DIRS=" + folder.path() + "/share", "PATH=/usr/bin:/bin"};
    }

    // Runs duskcmd with `arguments` below the `launchers` (outermost first), then a sentinel status, and
    // returns the signals that came before the sentinel.
    std::pair<ToolRun, std::vector<Received>> send(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& launchers = {}) {
        std::vector<std::string> argv{DUSKCMD_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        for (auto launcher = launchers.rbegin(); launcher != launchers.rend(); ++launcher) {
            // The shell runs the next command as a child (not in its place) and passes its exit status on.
            argv.insert(argv.begin(), {launcherPath(*launcher), "-c", "\"$0\" \"$@\"; exit $?"});
        }
        const ToolRun run = runProgram(argv, environment());
        runProgram({DUSKCMD_PATH, "status", sentinel}, environment());
        std::vector<Received> received = listener.receiveUntil(sentinel);
        if (!received.empty())
            received.pop_back();
        return {run, received};
    }

    std::string launcherPath(const std::string& tree) const { return folder.path() + "/" + tree + "/bin/launcher-sh"; }

    static bool insideAppUnit() {
        std::ifstream cgroup("/proc/self/cgroup");
        const std::string text((std::istreambuf_iterator<char>(cgroup)), std::istreambuf_iterator<char>());
        return text.find("/app-") != std::string::npos;
    }

    test::TemporaryFolder folder;
    PrivateBus bus;
    BusListener listener{bus.address()};

private:
    void makeLauncher(const std::string& tree, const std::string& appInfo) {
        fs::create_directories(folder.path() + "/" + tree + "/bin");
        std::ofstream(folder.path() + "/" + tree + "/app-info.json") << appInfo;
        fs::copy_file("/bin/sh", launcherPath(tree));
        fs::permissions(launcherPath(tree), fs::perms::owner_all);
    }
};

TEST_F(DuskcmdBusTest, EachCommandLineSendsOneSignalOrOnlyItsUsage) {
    const std::string usage = "usage: duskcmd status [inspect|flight] | news [why] | claude <event>\n";
    const std::string claudeUsage = "usage: duskcmd claude <event>\n";
    struct Case {
        std::vector<std::string> arguments;
        std::optional<Received> sent; // absent: usage error, or the usage asked for
        std::string err;
        std::string out = "";
        int exitStatus = 2;
    };
    const std::vector<Case> cases = {
        {{}, Received{"status", ""}, ""},
        {{"status", "inspect"}, Received{"status", "inspect"}, ""},
        {{"status", "a", "b"}, Received{"status", "a b"}, ""},
        {{"status", ""}, Received{"status", ""}, ""},
        {{"status", "--app", "x"}, Received{"status", "--app x"}, ""},
        {{"Status"}, std::nullopt, usage},
        {{"help"}, std::nullopt, usage},
        {{"--help"}, std::nullopt, "", usage, 0},
        {{"-h"}, std::nullopt, "", usage, 0},
        {{"claude"}, std::nullopt, claudeUsage},
        {{"claude", "--app", "local.test"}, Received{"claude", hook("local.test", "")}, ""},
        {{"claude", "--app", "local.test", "done"}, Received{"claude", hook("local.test", "done")}, ""},
        {{"news", "--app", "a", "--app=b", "x"}, Received{"news", hook("b", "x")}, ""},
        {{"news", "--app=local.test", "line\none", "tab\there"}, Received{"news", hook("local.test", "line\none tab\there")}, ""},
        {{"claude", "--app", "--app=", "w"}, Received{"claude", hook("--app=", "w")}, ""},
        // The bus carries only UTF-8: a stray byte becomes U+FFFD instead of ending the tool.
        {{"status", "caf\xE9 \xC3\xA9"}, Received{"status", "caf\xEF\xBF\xBD \xC3\xA9"}, ""},
        // Nokto takes payloads of up to 4 KiB; a longer one is not sent, and the tool says so.
        {{"status", std::string(4096, 's')}, Received{"status", std::string(4096, 's')}, ""},
        {{"news", "--app=local.test", std::string(5000, 'w')}, std::nullopt,
         "duskcmd: the payload is 5026 bytes, more than Nokto takes (4096); nothing was sent\n"},
    };
    for (const Case& c : cases) {
        const auto [run, received] = send(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        EXPECT_EQ(run.exitStatus, c.sent ? 0 : c.exitStatus) << shown;
        EXPECT_EQ(run.err, c.err) << shown;
        EXPECT_EQ(run.out, c.out) << shown;
        EXPECT_EQ(received, c.sent ? std::vector<Received>{*c.sent} : std::vector<Received>{}) << shown;
    }
}

// The host app comes from the install trees of the processes above the tool: the product's own tree is
// passed over, and the walk stops after sixteen processes.
TEST_F(DuskcmdBusTest, NewsWithoutAnAppTakesTheHostApp) {
    if (insideAppUnit())
        GTEST_SKIP() << "this test process runs in an app unit, which names the host of every command";
    const std::vector<std::string> hostAndOwn{"Host", "Own"};
    std::vector<std::string> beyondReach{"Host"};
    beyondReach.insert(beyondReach.end(), 16, "Own");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> launchers;
        std::optional<std::string> payload; // absent: the signal carries ""
    };
    const std::vector<Case> cases = {
        {{"news", "done"}, hostAndOwn, hook("local.test.host", "done")},
        {{"news", "--app"}, hostAndOwn, hook("local.test.host", "--app")},
        {{"news", "--app=", "done"}, hostAndOwn, hook("local.test.host", "done")},
        {{"claude", ""}, hostAndOwn, hook("local.test.host", "")},
        {{"news", "Task", "finished"}, beyondReach, "Task finished"},
        {{"news"}, beyondReach, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto [run, received] = send(c.arguments, c.launchers);
        const std::string shown = c.arguments.back() + " below " + std::to_string(c.launchers.size());
        EXPECT_EQ(run.exitStatus, 0) << shown;
        EXPECT_EQ(run.err, "") << shown;
        EXPECT_EQ(received, (std::vector<Received>{{c.arguments.front(), c.payload.value_or("")}})) << shown;
    }
}

// Without a bus to send on, nothing waits: the tool says why in one line and fails.
TEST_F(DuskcmdBusTest, WithoutABusNothingWaitsAndTheToolSaysSoAndFails) {
    const std::string noBus = "duskcmd: there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set and "
                              "XDG_RUNTIME_DIR holds no bus); nothing was sent\n";
    const std::string unreachable = "duskcmd: cannot reach the session bus at unix:path=" + folder.path() + "/no-bus (";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.path() + "/no-bus"}, unreachable},
        {{"XDG_RUNTIME_DIR=" + folder.path()}, noBus},
        {{}, noBus},
    };
    for (const auto& [env, line] : cases) {
        const ToolRun run = runProgram({DUSKCMD_PATH, "news", "--app", "x", "done"}, env);
        EXPECT_EQ(run.exitStatus, 1) << (env.empty() ? "" : env.front());
        EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
