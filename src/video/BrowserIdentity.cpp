/*
 * Tells browsers from other apps by app id, cheapest question first for a process: the built-in
 * list, then the shared set of known browsers, then the id prefixes of web apps. An empty id ends
 * the search early with no.
 */
#include "video/BrowserIdentity.h"

#include "common/BuiltInTables.h"
#include "common/KnownBrowsers.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace nokto {

bool isBrowserWebApp(const std::string& appID) {
    if (appID.empty())
        return false;
    if (KnownBrowsers::shared().contains(appID))
        return true;
    const auto& prefixes = browserWebAppPrefixes();
    // rfind from position 0 can match only at the start, so a prefix found further inside an id
    // does not count.
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return appID.rfind(prefix, 0) == 0; });
}

bool isBrowserPID(const Workspace& workspace, std::int32_t pid) {
    const auto app = workspace.app(pid);
    const std::string id = app ? app->bundleId : std::string();
    if (id.empty())
        return false;
    const auto& known = builtInBrowserIDs();
    if (std::find(known.begin(), known.end(), id) != known.end())
        return true;
    return isBrowserWebApp(id);
}

} // namespace nokto
