#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace nokto::test {

// What a shell command printed on its standard output, and its exit status (-1 when it could not be run or
// did not exit by itself).
struct CommandOutput {
    std::string text;
    int status = -1;
};

inline CommandOutput runCommand(const std::string& command) {
    CommandOutput result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            result.text += buffer;
        const int raw = pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return result;
}

// Only what the command printed.
inline std::string outputOf(const std::string& command) { return runCommand(command).text; }

} // namespace nokto::test
