/*
 * Runs a Python server as a child process in a temporary folder of its own and learns its port
 * from the first line it prints. A setup step that fails leaves the port at 0, so callers must
 * check running() first.
 */
#include "support/install/LoopbackUpdateServer.h"

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace nokto::testing {

LoopbackUpdateServer::LoopbackUpdateServer(const std::string& host) {
    std::string pattern = (std::filesystem::temp_directory_path() / "nokto-update-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    // Set only once the folder exists, since the destructor deletes whatever this names.
    m_folder = pattern;
    int output[2];
    if (pipe(output) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> words{"python3", NOKTO_TEST_UPDATE_SERVER, "--dir", m_folder, "--host", host,
                                   "--host", "www." + host};
    // These pointers reach into `words`, which must stay unchanged until the spawn.
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const int failed = posix_spawnp(&m_pid, "python3", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that dies early gives end of file instead of
    // blocking the read.
    close(output[1]);
    if (failed != 0) {
        m_pid = -1;
        close(output[0]);
        return;
    }
    FILE* lines = fdopen(output[0], "r");
    char line[64] = {};
    // Blocks until the server reports; "PORT 40123" gives 40123.
    if (lines && std::fgets(line, sizeof line, lines))
        std::sscanf(line, "PORT %d", &m_port);
    if (lines)
        std::fclose(lines);
}

LoopbackUpdateServer::~LoopbackUpdateServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waiting reaps the child before its folder is removed.
        waitpid(m_pid, nullptr, 0);
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::string LoopbackUpdateServer::routeFor(const std::string& host) const {
    return host + ":443:127.0.0.1:" + std::to_string(m_port);
}

} // namespace nokto::testing
