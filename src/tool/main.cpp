// duskcmd: tells a running Nokto about a status request, news or an agent event with one session-bus signal,
// then exits. It never waits for an answer: with no Nokto listening, the signal goes nowhere; with no bus to
// send it on, it says so and fails.
#include "common/HostAppLookup.h"
#include "tool/DuskArguments.h"
#include "tool/SessionBusSignal.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// The name of the program that ran the tool, from its executable.
std::optional<std::string> callerName(pid_t caller) {
    std::error_code error;
    const auto name =
        std::filesystem::read_symlink("/proc/" + std::to_string(caller) + "/exe", error).filename().string();
    return name.empty() ? std::nullopt : std::optional(name);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto hostApp = [] { return nokto::HostAppLookup().hostAppID(::getppid()); };
    const auto request = nokto::readDuskArguments(arguments, hostApp, [] { return callerName(::getppid()); });
    if (const auto* usage = std::get_if<nokto::DuskUsageError>(&request)) {
        std::fprintf(stderr, "%s\n", usage->line.c_str());
        return 2;
    }
    if (const auto* help = std::get_if<nokto::DuskHelp>(&request)) {
        std::printf("%s\n", help->line.c_str());
        return 0;
    }
    const auto& signal = std::get<nokto::DuskSignal>(request);
    if (const auto problem = nokto::sendSessionBusSignal(signal.member, signal.payload.value_or(""))) {
        std::fprintf(stderr, "duskcmd: %s; nothing was sent\n", problem->c_str());
        return 1;
    }
    return 0;
}
