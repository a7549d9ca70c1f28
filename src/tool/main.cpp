// duskcmd: tells a running Nokto about a status request, news or an agent event with one session-bus signal,
// then exits. It never waits for an answer; with no bus or no Nokto listening, the signal goes nowhere.
#include "common/HostAppLookup.h"
#include "tool/DuskArguments.h"
#include "tool/SessionBusSignal.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto hostApp = [] { return nokto::HostAppLookup().hostAppID(::getppid()); };
    const auto request = nokto::readDuskArguments(arguments, hostApp);
    if (const auto* usage = std::get_if<nokto::DuskUsageError>(&request)) {
        std::fprintf(stderr, "%s\n", usage->line.c_str());
        return 2;
    }
    const auto& signal = std::get<nokto::DuskSignal>(request);
    nokto::sendSessionBusSignal(signal.member, signal.payload.value_or(""));
    return 0;
}
