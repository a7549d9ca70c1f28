// The "always" action of the kept-window pill on the two app lists.
#include "lighting/NeverKeepApp.h"

#include "common/SettingsTable.h"
#include "platform/Defaults.h"

#include <set>

namespace nokto {

void neverKeepApp(Defaults& defaults, const std::string& bundleID) {
    const auto first = bundleID.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return;
    const std::string id = bundleID.substr(first, bundleID.find_last_not_of(" \t\r\n") - first + 1);
    auto never = settings::neverKeepLitApps.read(defaults);
    never.insert(id);
    settings::neverKeepLitApps.write(defaults, never);
    auto always = settings::alwaysLitApps.read(defaults);
    if (always.erase(id))
        settings::alwaysLitApps.write(defaults, always);
}

} // namespace nokto
