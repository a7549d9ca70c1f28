#pragma once

#include "install/ReplacedTree.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// Where interrupted updates and moves leave their folders.
struct LeftoverPlaces {
    // The folder holding the installed tree: the update's stages (".nokto-update-stage-…").
    std::optional<std::string> installFolder;
    // The user's temporary folder: the update's work folders ("nokto-update-…").
    std::string temporaryFolder;
    // The folders a move puts a copy into: the move's handoff folders (".oled-move-…").
    std::vector<std::string> applicationFolders;
};

// Clears what a killed or crashed update or move left behind, at start-up. A folder is taken only when it is
// this user's, no running copy holds it (`FolderHold`), and it holds nothing but what the update or the move
// made; it is then removed without following any link. A program tree in it (the version an update or a
// move replaced, or one that was about to replace it) is never deleted: it goes to the Trash as "Nokto
// <version>", or stays beside the installed tree under that name. A folder holding anything else stays as it
// is. Each folder dealt with gives one log line.
void cleanUpInstallLeftovers(const LeftoverPlaces& places, const MoveToTrash& moveToTrash,
                             const std::function<void(const std::string&)>& log);

} // namespace nokto
