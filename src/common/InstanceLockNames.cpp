// The names of the instance lock, apart from the rest of the start-up gate: the front asks a running copy
// by them and links nothing else of the gate (the settings it reads and writes).
#include "common/StartupGate.h"

#include <unistd.h>

namespace nokto {

namespace {

std::string displayTag(const std::string& display) {
    std::string tag = display;
    for (char& ch : tag) {
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.';
        if (!kept)
            ch = '_';
    }
    return tag;
}

} // namespace

std::string StartupGate::instanceLockFileName(const std::string& bundleIdentifier, const std::string& display) {
    return bundleIdentifier + ".instance." + displayTag(display) + ".lock";
}

std::string StartupGate::instanceSocketName(const std::string& bundleIdentifier, const std::string& display) {
    return bundleIdentifier + ".instance." + std::to_string(getuid()) + "." + displayTag(display);
}

} // namespace nokto
