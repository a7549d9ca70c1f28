// One copy of the program per user and X display, as a user meets it: copies on two displays both run, a
// second copy on the same display hands over, a stranger named like us stops nothing, an unusable lock file
// still lets only one copy run, and no display gives one line and status 1.
#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>

namespace nokto {
namespace {
namespace instance_per_display_x11_test {

using test::ProgramRun;
namespace fs = std::filesystem;

// A second X server, and a session bus of its own as a second session would have; both end with this.
class SecondSession {
public:
    SecondSession() {
        m_xvfb = startReporting({"Xvfb", "-displayfd", "%FD%", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, m_display);
        if (!m_display.empty())
            m_display = ":" + m_display;
        // The bus starts the services it activates (the accessibility bus among them) with its own
        // environment: they belong to the second display, or they would take the first session's places.
        const std::string firstDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", m_display.c_str(), 1);
        std::string busOutput;
        m_bus = startReporting({"dbus-daemon", "--session", "--nofork", "--print-address=%FD%"}, busOutput);
        m_busAddress = busOutput;
        setenv("DISPLAY", firstDisplay.c_str(), 1);
    }
    ~SecondSession() {
        for (pid_t pid : {m_bus, m_xvfb})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }
    SecondSession(const SecondSession&) = delete;
    SecondSession& operator=(const SecondSession&) = delete;

    bool ready() const { return !m_display.empty() && !m_busAddress.empty(); }
    std::map<std::string, std::string> environment() const {
        return {{"DISPLAY", m_display}, {"DBUS_SESSION_BUS_ADDRESS", m_busAddress}};
    }
    const std::string& display() const { return m_display; }

private:
    // Starts a server that writes one line (its display number or bus address) to the descriptor it is
    // given in place of "%FD%" once it is ready.
    static pid_t startReporting(std::vector<std::string> arguments, std::string& firstLine) {
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        for (std::string& argument : arguments) {
            const auto at = argument.find("%FD%");
            if (at != std::string::npos)
                argument.replace(at, 4, std::to_string(fds[1]));
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char ch = 0;
        while (pid > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
            firstLine.push_back(ch);
        close(fds[0]);
        return pid;
    }

    pid_t m_xvfb = -1;
    pid_t m_bus = -1;
    std::string m_display;
    std::string m_busAddress;
};

// The pixels of a display's root window that are not black; -1 when it cannot be read.
long nonBlackPixels(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    long count = -1;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, ~0u),
            nullptr);
        if (image) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            const int length = xcb_get_image_data_length(image) / 4;
            count = 0;
            for (int i = 0; i < length; ++i)
                count += (pixels[i] & 0xFFFFFFu) != 0;
            free(image);
        }
    }
    xcb_disconnect(c);
    return count;
}

class InstancePerDisplayX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(ProgramRun::programPath().empty());
        fs::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        display = std::getenv("DISPLAY");
    }
    void TearDown() override {
        for (pid_t pid : running)
            if (ProgramRun::stillRuns(pid))
                ProgramRun::stop(pid);
        X11FolderFixture::TearDown();
    }

    pid_t start(const std::map<std::string, std::string>& environment = {}) {
        const pid_t pid = ProgramRun::spawn({}, environment);
        running.push_back(pid);
        return pid;
    }
    bool started(pid_t pid) {
        return test::waitUntil([&] { return ProgramRun::logged(folder.path(), "started; monitors: ", pid); }, 10);
    }
    // "Black out now" is skipped for a second after start-up work, so the URL is sent until it takes.
    bool blackOut(const std::string& onDisplay, const std::map<std::string, std::string>& environment = {}) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (ProgramRun::exitStatus(ProgramRun::spawn({"nokto://blackout"}, environment), 10) != 0)
                return false;
            if (test::waitUntil([&] { return nonBlackPixels(onDisplay) == 0; }, 1.0))
                return true;
        }
        return false;
    }

    std::string display;
    std::vector<pid_t> running;
};

TEST_F(InstancePerDisplayX11Test, CopiesOnTwoDisplaysBothRunAndEachBlacksOutItsOwn) {
    SecondSession second;
    ASSERT_TRUE(second.ready());
    // Something to cover on each display: a window on either.
    test::TestClient window(0xFF0000, {100, 120, 300, 200}, "window");
    setenv("DISPLAY", second.display().c_str(), 1);
    test::TestClient otherWindow(0xFF0000, {100, 120, 300, 200}, "other window");
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return nonBlackPixels(display) > 0 && nonBlackPixels(second.display()) > 0; }));

    const pid_t first = start();
    ASSERT_TRUE(started(first));
    const pid_t other = start(second.environment());
    ASSERT_TRUE(started(other)) << "the copy on " << second.display() << " did not start";
    EXPECT_TRUE(ProgramRun::stillRuns(first));
    EXPECT_TRUE(ProgramRun::stillRuns(other));
    EXPECT_TRUE(fs::exists(folder.path() + "/local.umbrafold.instance._" + display.substr(1) + ".lock"));

    ASSERT_TRUE(blackOut(second.display(), second.environment()));
    EXPECT_GT(nonBlackPixels(display), 0) << "the first display went black with the second";
    ASSERT_TRUE(blackOut(display));
    EXPECT_EQ(nonBlackPixels(second.display()), 0);

    // A second copy on the same display still hands over and exits with status 0.
    const int status = ProgramRun::exitStatus(ProgramRun::spawn({"nokto://dismiss"}), 10);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(test::waitUntil([&] { return nonBlackPixels(display) > 0; }, 2.0));
    EXPECT_EQ(nonBlackPixels(second.display()), 0) << "the URL went to the other display's copy";
    EXPECT_TRUE(ProgramRun::stillRuns(first));
    EXPECT_TRUE(ProgramRun::stillRuns(other));
    EXPECT_EQ(ProgramRun::stop(other), 0);
}

TEST_F(InstancePerDisplayX11Test, AProcessMerelyNamedLikeUsDoesNotStopAStart) {
    const std::string strangerFolder = folder.path() + "/x";
    fs::create_directories(strangerFolder);
    fs::copy_file("/bin/sleep", strangerFolder + "/nokto");
    pid_t stranger = -1;
    const std::string strangerPath = strangerFolder + "/nokto";
    char* argv[] = {const_cast<char*>(strangerPath.c_str()), const_cast<char*>("60"), nullptr};
    ASSERT_EQ(posix_spawn(&stranger, strangerPath.c_str(), nullptr, nullptr, argv, environ), 0);
    // Old enough to pass for a running copy by its age.
    EXPECT_EQ(ProgramRun::exitStatus(stranger, 3.5), -1);

    const pid_t pid = start();
    EXPECT_TRUE(started(pid));
    EXPECT_TRUE(ProgramRun::stillRuns(pid));
    ::kill(stranger, SIGKILL);
    waitpid(stranger, nullptr, 0);
}

// With the lock file's place taken by a dangling link, the abstract socket keeps to one copy.
TEST_F(InstancePerDisplayX11Test, WithTheLockFileUnusablePairsOfSimultaneousStartsLeaveOneCopy) {
    const std::string lockPath = folder.path() + "/local.umbrafold.instance._" + display.substr(1) + ".lock";
    fs::create_symlink("/nonexistent/x", lockPath);
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        const pid_t a = start();
        const pid_t b = start();
        pid_t ended = -1;
        int status = -1;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                for (pid_t pid : {a, b})
                    if (waitpid(pid, &status, WNOHANG) == pid) {
                        ended = pid;
                        return true;
                    }
                return false;
            },
            15));
        const pid_t survivor = ended == a ? b : a;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(started(survivor));
        EXPECT_TRUE(ProgramRun::stillRuns(survivor));
        EXPECT_FALSE(ProgramRun::logged(folder.path(), "started; monitors: ", ended));
        EXPECT_EQ(ProgramRun::stop(survivor), 0);
        running.clear();
    }
    EXPECT_TRUE(fs::is_symlink(lockPath));
}

TEST_F(InstancePerDisplayX11Test, NoDisplayOrARefusingOneGivesOneLineAndStatusOne) {
    for (const std::string& badDisplay : {std::string(), std::string(":9999")}) {
        SCOPED_TRACE(badDisplay);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = ProgramRun::spawn({}, {{"DISPLAY", badDisplay}}, fds[1]);
        close(fds[1]);
        std::string errors;
        char buffer[256];
        for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
            errors.append(buffer, static_cast<std::size_t>(got));
        close(fds[0]);
        EXPECT_EQ(ProgramRun::exitStatus(pid, 10), 1);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
        EXPECT_EQ(errors.rfind("nokto: ", 0), 0u) << errors;
        if (!badDisplay.empty())
            EXPECT_NE(errors.find(badDisplay), std::string::npos) << errors;
        else
            EXPECT_NE(errors.find("DISPLAY"), std::string::npos) << errors;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
