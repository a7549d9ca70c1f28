/*
 * Runs the real program as a child process on the X display, with a second child playing a
 * messaging app whose badge count the test sets through a pipe. What happened is read from
 * outside, in screenshot pixels and in the lines of the program's log. Each test puts up its
 * windows first, then writes the settings and starts the program, sends a first badge count,
 * blacks the screen out and only then raises the count. The fixture keeps settings, log and
 * desktop entry in its own folder and points XDG_DATA_HOME there for as long as a test runs.
 */
#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {
namespace {
namespace news_x11_test {

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;
const std::string appId = "org.example.Badger";

// A messaging app (its window and its own badge sender in one process), started with a pipe to its input.
class BadgeClient {
public:
    // Starts the helper, which must lie in the same directory as the test binary, and returns only
    // once it has printed a line or closed its output. The window rectangle is passed as whole
    // numbers, cut off after the decimal point.
    BadgeClient(const RootRect& r) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_badge_client").string();
        const std::vector<std::string> arguments = {path, "FF0000", std::to_string(int(r.x)), std::to_string(int(r.y)),
                                                    std::to_string(int(r.width)), std::to_string(int(r.height)), appId};
        // These pointers borrow the text held in arguments, so that vector must stay unchanged
        // until the spawn is done. The list has to end in a null pointer.
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // The child must not keep the writing end of its own input: with that copy open it would
        // never see end of file when m_input is closed.
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of output[1] left open, the read loop below would hang if the
        // child ended before printing its line.
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        char ch = 0;
        // Reads byte by byte up to the first newline, the helper's sign that it is ready. End of
        // file or an error also ends the loop, and after a failed spawn nothing is read at all.
        while (m_pid > 0 && read(output[0], &ch, 1) == 1 && ch != '\n') {
        }
        close(output[0]);
    }
    ~BadgeClient() {
        if (m_input >= 0)
            close(m_input);
        // The guard matters: kill with -1 would signal every process this user may signal. The
        // wait afterwards reaps the child, so no zombie is left.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Sends the count as one decimal line, so 4 goes out as "4" and a newline. A failed assertion
    // returns from this method only; the calling test runs on.
    void showBadge(int count) {
        const std::string line = std::to_string(count) + "\n";
        ASSERT_EQ(write(m_input, line.data(), line.size()), ssize_t(line.size()));
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// News on the real desktop: a watched messaging app's own badge rise lights its window in the black, the peek
// ends unattended, a badge signal from another process is dropped, and in agent mode the review pill shows.
class NewsX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* old = std::getenv("XDG_DATA_HOME");
        // The value is copied before setenv below, which may invalidate the pointer from getenv.
        // An empty optional means the variable was not set, so TearDown unsets it rather than
        // leaving an empty string.
        oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        const std::string data = folder.path() + "/data";
        std::filesystem::create_directories(data + "/applications");
        std::ofstream(data + "/applications/" + appId + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=Badger\nExec=nokto_badge_client\nStartupWMClass=BadgeClient\n";
        // Set in this process before a test body starts a BadgeClient, which is handed this
        // environment when spawned.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        connection.emplace();
    }

    void TearDown() override {
        if (pid > 0)
            test::ProgramRun::stop(pid);
        if (oldDataHome)
            setenv("XDG_DATA_HOME", oldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        X11FolderFixture::TearDown();
    }

    // Writes the settings, then starts the program and waits up to 10 s for its start line.
    // extraSettings is spliced in right after the closing quote of messageApps, so it must be
    // empty or begin with a comma. The stream is a temporary, closed at the end of its statement,
    // so the file is complete before the program can read it.
    void start(const std::string& extraSettings) {
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "wakeForMessages": true,
                  "messageApps": ")" + appId + "\"" + extraSettings + "}";
        pid = test::ProgramRun::spawn({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    }
    // Asks for the black-out through a second run of the program carrying the URL, and asks again
    // if the centres of both windows are not black within half a second, six times at most.
    void blackOut() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            const pid_t opener = test::ProgramRun::spawn({"nokto://blackout"});
            ASSERT_EQ(test::ProgramRun::exitStatus(opener, 10), 0);
            if (test::waitUntil([&] { return pixel(250, 220) == black && pixel(750, 320) == black; }, 0.5))
                return;
        }
        FAIL() << "no black-out";
    }
    bool logged(const std::string& prefix) const { return test::ProgramRun::logged(folder.path(), prefix); }
    std::string logText() const { return test::ProgramRun::logText(folder.path()); }
    // Takes a new screenshot at each call, so two calls in one condition look at two different
    // moments.
    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); }
    std::optional<XConnection> connection;
    std::optional<std::string> oldDataHome;
    pid_t pid = -1;
};

TEST_F(NewsX11Test, ABadgeRiseLightsTheAppWindowAndTheUnattendedPeekEndsIt) {
    // The probe points are the window centres: 100 + 300/2 = 250 and 120 + 200/2 = 220 here, and
    // 750, 320 for the other window.
    BadgeClient chat({100, 120, 300, 200});
    test::TestClient other(green, {600, 220, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(750, 320) == green; }));
    start("");
    // The first count is only the starting point; the step from 1 to 2 further down, with the
    // black up, is the rise under test.
    chat.showBadge(1);
    blackOut();
    ASSERT_TRUE(test::waitUntil([&] { return logged("news: badges"); }, 5)) << logText();

    chat.showBadge(2);
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red; }, 8)) << logText();
    // The other window must stay covered: the badge lights its own app's window, not the whole
    // desktop.
    EXPECT_EQ(pixel(750, 320), black);
    EXPECT_TRUE(logged("news: lighting ")) << logText();
    test::keepScreenshot("news-badge-lit.png");

    // Nobody attends: dark again 3 s later.
    EXPECT_TRUE(test::waitUntil([&] { return logged("news: BadgeClient goes dark (unattended peek)"); }, 5)) << logText();
    EXPECT_TRUE(test::waitUntil([&] { return pixel(250, 220) == black; }, 2));
    test::keepScreenshot("news-badge-dark.png");

    // The same badge from a process that is not the app's (this test) is dropped, with one line.
    QDBusMessage faked = QDBusMessage::createSignal("/x", "com.canonical.Unity.LauncherEntry", "Update");
    // The signal carries the desktop entry's application URI and a map with the count. It names
    // the right app, so only the sending process tells it from a real badge.
    faked << QString::fromStdString("application://" + appId + ".desktop")
          << QVariantMap{{"count", qlonglong(9)}, {"count-visible", true}};
    ASSERT_TRUE(QDBusConnection::sessionBus().send(faked));
    EXPECT_TRUE(test::waitUntil([&] { return logged("news: badge signal from "); }, 3)) << logText();
    EXPECT_NE(logText().find("dropped (not a process of " + appId + ")"), std::string::npos) << logText();
}

TEST_F(NewsX11Test, InAgentModeTheReviewPillShowsOverTheAgentWindow) {
    BadgeClient agent({100, 120, 300, 200});
    // Another app in front: the frontmost app's own badge is taken as seen.
    test::TestClient other(green, {600, 220, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(750, 320) == green; }));
    // The same app is listed as a messaging app and as an agent app.
    start(R"(, "agentMode": true, "agentApps": ")" + appId + "\"");
    agent.showBadge(1);
    blackOut();
    ASSERT_TRUE(test::waitUntil([&] { return logged("news: badges"); }, 5)) << logText();
    agent.showBadge(4);
    // Probes 20 px above the window's bottom edge (120 + 200 - 300), well away from the pill near
    // its top.
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 300) == red; }, 8)) << logText();
    // The pill sits 12 pt below the window's top (its frame's, as the lighting line gives it), centred: its green
    // dot on the row through its middle, 29 px below that top.
    const std::string lit = "news: lighting BadgeClient (";
    const std::string text = logText();
    const std::size_t at = text.find(lit);
    ASSERT_NE(at, std::string::npos) << text;
    int left = 0, top = 0;
    // Reads the two numbers straight after the opening parenthesis. Both must be parsed, as top
    // decides which row is searched.
    ASSERT_EQ(std::sscanf(text.c_str() + at + lit.size(), "%d, %d", &left, &top), 2) << text;
    const auto greenDot = [&] {
        const Image shot = test::screenshot(*connection);
        // Goes along one row across the client's whole width, x from 100 to 399, so the dot's
        // exact column need not be known.
        for (int x = 100; x < 400; ++x) {
            const std::uint32_t c = test::rgbAt(shot, x, top + 29);
            // Strong green with little red: 0x00FF00 passes, while the client's red fails on its
            // green part (0) and white fails on its red part (255).
            if (((c >> 8) & 0xFF) > 150 && (c >> 16) < 150)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(test::waitUntil(greenDot, 2)) << logText();
    test::keepScreenshot("news-agent-review-pill.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
