/*
 * Judges a window in two stages: first by its own layer, pid and owner, then by the app record
 * looked up from its pid.
 */
#include "modes/PickerOffer.h"

#include "common/AsciiCase.h"
#include "platform/WindowList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace nokto {

namespace {

constexpr const char* ownBundleID = "local.umbrafold";

} // namespace

bool isTrayHost(const std::string& name) {
    static constexpr std::array<std::string_view, 5> hosts{"trayer", "stalonetray", "docker", "peksystray",
                                                           "trayer-srg"};
    // The listed hosts are lowercase and compared whole: "Trayer" matches, "trayer2" does not.
    const std::string key = asciiLowercase(name);
    return std::find(hosts.begin(), hosts.end(), key) != hosts.end();
}

bool pickersOffer(const WindowInfo& window, const Workspace& workspace) {
    if (window.layer >= WindowLayers::dock || window.pid == workspace.ownPid() || isTrayHost(window.owner))
        return false;
    const std::optional<RunningApp> app = workspace.app(window.pid);
    // A process without an app record is still offered, on the strength of the first stage alone.
    return !app || (app->bundleId != ownBundleID && !isTrayHost(app->name) && !isTrayHost(app->bundleId));
}

} // namespace nokto
