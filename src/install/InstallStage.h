#pragma once

#include "install/ArchiveExtraction.h"
#include "install/FolderHold.h"
#include "install/MadeFolders.h"
#include "install/TreeSwap.h"
#include "install/UpdateManifest.h"
#include "install/UpdateTexts.h"

#include <memory>
#include <optional>
#include <string>

namespace nokto {

// The names an update gives its folders: the work folder in the temporary folder (the download, then the
// unpacked archive in its own folder), and the stage beside the installed tree (the staged tree, which after
// the swap is the previous one, and the backup path of a swap without the atomic exchange).
inline constexpr const char* updateWorkFolderPrefix = "nokto-update-";
inline constexpr const char* downloadFileName = "download.part";
inline constexpr const char* unpackFolderName = "unpacked";
inline constexpr const char* updateStagePrefix = ".nokto-update-stage-";
inline constexpr const char* archivedTreeName = "Nokto";

// What an install came to, for the updater to apply on the main thread.
struct InstallOutcome {
    enum class Kind { openedFallbackInstaller, installed, failed };
    Kind kind = Kind::failed;
    UpdateText text = UpdateText::replaceFailed;
    // The log message after "updater: ".
    std::string message;
    // openedFallbackInstaller: the folder holding the verified archive, or the install page.
    std::string url;
    // installed: where the previous tree waits (inside `stage`) until the new copy is seen to start; then it
    // goes to the Trash, or back into place when the new copy fails at once. Empty when there was none.
    std::string previousTree;
    std::string stage;
    // Keeps the start-up clean-up of another copy away from the stage while the previous tree waits in it.
    std::shared_ptr<FolderHold> stageHold;
};

// Where the install puts things and what it checks against.
struct InstallPlace {
    // The tree the program runs from (the folder above its bin/), dedicated or not.
    std::string installedTree;
    // The user's home folder: a tree that is it, or holds it, is never replaced.
    std::string home;
    // The running tree's identifier.
    std::string identifier;
    // The user's temporary folder, where the installer copy goes when the tree cannot be replaced.
    std::string temporaryFolder;
    UnpackCaps caps;
    SwapRenames renames = SwapRenames::system();
    // Where the stage is recorded, and the work folder forgotten once it is gone.
    MadeFolders madeFolders;
};

// Unpacks the verified archive into the work folder, validates the tree in it and either swaps it in for
// the installed tree or, when that cannot be replaced or is not the release's own folder (a release
// unpacked among the user's files), leaves a private copy of the archive for the user.
// Cleans the work folder, and the stage unless it holds the previous tree, before it returns.
InstallOutcome installUpdate(const std::string& archive, const std::string& workDir, const UpdateManifest& manifest,
                             const InstallPlace& place);

} // namespace nokto
