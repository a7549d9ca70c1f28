// The "always" action of the kept-window pill on the two app lists.
#include "lighting/NeverKeepApp.h"

#include "common/SettingsReaders.h"
#include "platform/Defaults.h"

#include <set>

namespace nokto {

namespace {

std::string joined(const std::set<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) // a set iterates in ascending order
        out += (out.empty() ? "" : "\n") + id;
    return out;
}

} // namespace

void neverKeepApp(Defaults& defaults, const std::string& bundleID) {
    const auto first = bundleID.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return;
    const std::string id = bundleID.substr(first, bundleID.find_last_not_of(" \t\r\n") - first + 1);
    auto never = storedStringSet(defaults, "neverKeepLitApps");
    never.insert(id);
    defaults.set("neverKeepLitApps", Value(joined(never)));
    auto always = storedStringSet(defaults, "alwaysLitApps");
    if (always.erase(id))
        defaults.set("alwaysLitApps", Value(joined(always)));
}

} // namespace nokto
