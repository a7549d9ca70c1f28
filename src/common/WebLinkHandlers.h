#pragma once

#include "common/Environment.h"

#include <set>
#include <string>
#include <vector>

namespace nokto {

// The folders that hold the desktop entries of installed applications, most important first:
// $XDG_DATA_HOME/applications (default ~/.local/share/applications), then each of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) followed by /applications.
std::vector<std::string> applicationFolders(const EnvironmentLookup& lookup);

// The identifiers of the applications that open web links: every desktop entry declaring the
// x-scheme-handler/https type. An application's identifier is its desktop-file name without ".desktop"
// (files in subfolders join the folder names with "-"), as the workspace names running apps. An entry in
// an earlier folder hides one of the same name in a later folder; hidden entries count as removed.
std::set<std::string> webLinkHandlerIds(const std::vector<std::string>& folders);

} // namespace nokto
