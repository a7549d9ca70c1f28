// `nokto` as users, desktop entries and scripts start it: a small front that links neither Qt nor X. It
// answers --help and --version itself. A launch on a display where a copy already runs hands its automation
// URLs (none: "show your settings") to that copy over the session bus and exits, after a few bus round trips
// instead of a whole start-up. Every other launch runs the program itself (see ProgramLayout) in this same
// process, with the same arguments and environment.
#include "program/CommandLine.h"
#include "backends/linux/EarlyHandover.h"
#include "backends/linux/ProcessPeers.h"
#include "backends/linux/ProgramLayout.h"
#include "backends/linux/XdgPaths.h"
#include "common/Log.h"
#include "common/ProductInfo.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string joined(const std::vector<std::string>& urls) {
    std::string text;
    for (const std::string& url : urls)
        text += (text.empty() ? "" : " ") + url;
    return text;
}

// Whether this launch only asks a running copy for something: not a flag of the start-up gate (a move handoff
// or an update relaunch), which the program answers itself.
bool mayHandOver(const nokto::CommandLine& commandLine) { return !commandLine.hasGateFlags(); }

// A copy already running on this display takes the URLs over the session bus. Answers the exit status when
// this launch is done; none when the program must start and decide (no copy, a copy on another display, one
// still starting, which the program's start-up gate waits for).
std::optional<int> handedOverEarly(const nokto::CommandLine& commandLine) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    const nokto::XdgPaths paths;
    const std::string bundle = nokto::ProductInfo::bundleIdentifier;
    // A copy that runs, or is starting, on this display holds its instance lock. With no holder there is no
    // copy here to take the launch, and the session bus is not asked at all; whatever else may run (a copy
    // of an earlier version) is the full start-up gate's to find.
    const nokto::ProcessPeers lockHolders(bundle, display,
                                          nokto::ProcessPeers::instanceLock(paths.caches(), bundle, display), {});
    if (lockHolders.runningCopies().empty())
        return std::nullopt;
    // Only whether the bus name's holder runs on this display is asked here; the instance lock is the gate's.
    const nokto::ProcessPeers peers(bundle, display, {}, {});
    const nokto::EarlyHandover::Outcome outcome =
        nokto::EarlyHandover::handOver(commandLine.urls(), [&peers](pid_t pid) { return peers.isOnOurDisplay(pid); });
    if (outcome.owner == 0)
        return std::nullopt;
    if (outcome.refusal) {
        nokto::LogFile::configure(paths.logs());
        nokto::logLine("another copy runs (pid " + std::to_string(outcome.owner) + "); it refused the URL: " +
                       *outcome.refusal);
        nokto::LogFile::writePending(std::chrono::milliseconds(500));
        std::fprintf(stderr, "nokto: %s\n", nokto::escapeLogMessage(*outcome.refusal).c_str());
        return 1;
    }
    if (!outcome.handedOver && outcome.handed.empty())
        return std::nullopt; // nothing reached the copy: the gate tries again, and waits for a copy still starting
    nokto::LogFile::configure(paths.logs());
    const std::string copy = "another copy runs (pid " + std::to_string(outcome.owner) + ")";
    if (!outcome.handedOver) {
        nokto::logLine(copy + "; it took only " + joined(outcome.handed) + " of " + joined(commandLine.urls()));
        nokto::LogFile::writePending(std::chrono::milliseconds(500));
        std::fprintf(stderr, "nokto: the running copy took %s but not the rest\n", joined(outcome.handed).c_str());
        return 1;
    }
    const std::string asked = outcome.handed.empty() ? "asked it for Settings" : "handed it " + joined(outcome.handed);
    nokto::logLine(copy + "; " + asked + ", this one (" + paths.executable() + ") quits");
    nokto::LogFile::writePending(std::chrono::milliseconds(500));
    return 0;
}

// Replaces this process with the program; returns only when that failed, with the exit status.
int runProgram(char** argv) {
    char front[4096] = {};
    if (::readlink("/proc/self/exe", front, sizeof front - 1) <= 0) {
        std::fprintf(stderr, "nokto: cannot tell where this executable lies (%s)\n", std::strerror(errno));
        return 1;
    }
    const std::optional<std::string> program = nokto::ProgramLayout::programOf(front);
    if (!program) {
        std::fprintf(stderr, "nokto: the program that %s runs is missing (libexec/nokto/nokto beside it or beside "
                             "its bin folder); reinstall Nokto\n", front);
        return 1;
    }
    ::execv(program->c_str(), argv);
    std::fprintf(stderr, "nokto: cannot run %s (%s)\n", program->c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const nokto::CommandLine commandLine(std::vector<std::string>(argv, argv + argc));
    const nokto::XdgPaths paths;
    if (const auto answer = commandLine.terminalAnswer(paths.config() + "/defaults.json", paths.logs() + "/Umbrafold.log")) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    if (const auto problem = commandLine.unknownCommandProblem()) {
        std::fputs(problem->c_str(), stderr);
        return 1;
    }
    if (mayHandOver(commandLine))
        if (const auto status = handedOverEarly(commandLine))
            return *status;
    return runProgram(argv);
}
