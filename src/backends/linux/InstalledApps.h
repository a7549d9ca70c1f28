#pragma once

#include "platform/Workspace.h"

#include <string>
#include <vector>

namespace nokto {

// The installed apps of these "applications" folders (see `Workspace::installedApps`). Icons are looked up
// beside each folder: the hicolor theme's app icons, largest first up to 256 pixels, then "pixmaps"; an
// absolute Icon path is taken as it is when the file exists.
std::vector<InstalledApp> scanInstalledApps(const std::vector<std::string>& applicationFolders,
                                            const std::string& language);

} // namespace nokto
