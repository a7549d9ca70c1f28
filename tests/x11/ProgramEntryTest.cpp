#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace program_entry_test {

// The program stays up on an X display until a quit signal, then leaves with status 0.
TEST(ProgramEntryTest, RunsUntilQuitSignalThenExitsCleanly) {
    if (!test::hasDisplay())
        GTEST_SKIP() << "no X display";
    const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
    ASSERT_NE(binaryDir, nullptr);
    const std::string program = std::string(binaryDir) + "/nokto";
    const std::filesystem::path state = std::filesystem::temp_directory_path() / "nokto-entry-test";
    std::filesystem::create_directories(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);

    for (int quitSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(quitSignal);
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        // Still running a moment after start: it did not give up on the display.
        EXPECT_FALSE(test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 0.5));
        kill(pid, quitSignal);
        ASSERT_TRUE(test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10));
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    std::filesystem::remove_all(state);
}

} // namespace
} // anonymous namespace
} // namespace nokto
