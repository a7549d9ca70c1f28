#pragma once

#include "install/MadeFolders.h"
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
    // The records of the folders this program made.
    MadeFolders made;
};

// Clears what a killed or crashed update or move left behind, at start-up. Only a folder this program recorded
// making is taken, when it still carries its mark, is this user's and no running copy holds it (`FolderHold`);
// in it only what the update or the move put there is removed, without following any link, and the folder
// goes once empty. A program tree in it (the version an update or a move replaced, or one that was about to
// replace it) is never deleted: it goes to the Trash as "Nokto <version>", or stays beside the installed tree
// under that name. Anything else, and every folder in the places that merely carries one of the names, stays
// as it is. Each folder dealt with or left alone gives one log line.
void cleanUpInstallLeftovers(const LeftoverPlaces& places, const MoveToTrash& moveToTrash,
                             const std::function<void(const std::string&)>& log);

} // namespace nokto
