#pragma once

#include "news/AppNames.h"
#include "platform/Workspace.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// Deciding whether an app is one of a list of watched apps, by identifier, by identifier alias or by name.

// The identifiers that count as the same app as `bundleID` (itself alone when it is in no group).
std::set<std::string> aliasGroup(const std::string& bundleID);
// The names the program knows an app by.
std::vector<std::string> knownNames(const std::string& bundleID);
// A name as compared: direction marks and ".app" removed, white space trimmed.
std::string normalizedAppName(const std::string& name);

// The watched entry that an app (its identifier and/or its name) matches; none when it matches none.
std::optional<std::string> matchWatchedApp(const std::optional<std::string>& bundleID,
                                           const std::optional<std::string>& name, const std::set<std::string>& watched,
                                           AppNames& names);

// The running apps that belong to an app key: an identifier of its alias group, or else a name it is known by,
// in the order given.
std::vector<RunningApp> appMatchKeys(const std::string& appKey, const std::vector<RunningApp>& running,
                                     AppNames& names);

} // namespace nokto
