/*
 * Turns a downloaded archive into the installed tree, or into a private copy for the user when
 * that tree cannot be replaced. installUpdate makes the unpack folder, then the candidate is
 * unpacked and validated, the installed tree is checked for being replaceable, and replace()
 * copies the candidate into a stage beside it and swaps. Exceptions from validating, copying and
 * swapping are caught here and become an InstallOutcome with a user text and a log message. The
 * work folder is removed before returning, while the stage outlives the call when it holds the
 * previous tree.
 */
#include "install/InstallStage.h"

#include "common/RandomUuid.h"
#include "install/InstalledTree.h"
#include "install/ReleaseTree.h"
#include "install/TreeValidation.h"
#include "install/UpdateFiles.h"
#include "install/UpdateUrlRule.h"
#include "install/UpdaterError.h"

#include <filesystem>

namespace nokto {

namespace fs = std::filesystem;

namespace {

InstallOutcome failed(UpdateText text, std::string message) {
    return InstallOutcome{InstallOutcome::Kind::failed, text, std::move(message), {}};
}

// The cast finds an UpdaterError even though the callers catch it as std::exception, because they
// catch by reference; other exceptions give their what().
std::string describe(const std::exception& error) {
    if (const auto* updater = dynamic_cast<const UpdaterError*>(&error))
        return updater->describe();
    return error.what();
}

// A private folder in the temporary folder holding a copy of the verified archive; the user opens it.
// Returns the folder.
std::string copyInstallerArchive(const std::string& archive, const UpdateManifest& manifest,
                                 const std::string& temporaryFolder) {
    // The manifest's version becomes part of a file name, so nothing is created until
    // safeVersionText has accepted it. The exception ends in fallBack, which then offers the
    // install page.
    const auto version = safeVersionText(manifest.version);
    if (!version)
        throw UpdaterError::invalidManifest();
    const std::string folder = (fs::path(temporaryFolder) / ("nokto-installer-" + randomUuid())).string();
    makePrivateDirectory(folder);
    std::error_code error;
    fs::copy_file(archive, fs::path(folder) / ("Nokto-" + *version + ".tar.gz"), error);
    if (error) {
        // The folder was made for this one copy, so a partial archive is removed together with it.
        removeTree(folder);
        throw UpdaterError::copyFailed("copy-failed-" + std::to_string(error.value()));
    }
    return folder;
}

// `prefix` says why the tree is not replaced: "bundle not writable (…); ".
InstallOutcome fallBack(const std::string& archive, const UpdateManifest& manifest, const InstallPlace& place,
                        const std::string& prefix) {
    // A failed copy is not reported as a failed install: the outcome keeps the same kind, and just
    // the text, the message and the URL change to the install page.
    try {
        const std::string folder = copyInstallerArchive(archive, manifest, place.temporaryFolder);
        return InstallOutcome{InstallOutcome::Kind::openedFallbackInstaller, UpdateText::openedInstaller,
                              prefix + "opened the folder of the verified archive", "file://" + folder};
    } catch (const std::exception&) {
        return InstallOutcome{InstallOutcome::Kind::openedFallbackInstaller, UpdateText::openedInstallPage,
                              prefix + "opened install page", installPageURL()};
    }
}

InstallOutcome replace(const std::string& candidate, const UpdateManifest& manifest, const InstallPlace& place) {
    // The stage shares the installed tree's parent folder so that the swap can work by renaming,
    // which fails across file systems. The slow copy from the temporary folder, possibly on
    // another file system, is finished before that.
    const std::string stage =
        (fs::path(place.installedTree).parent_path() / (updateStagePrefix + randomUuid())).string();
    const std::string staged = (fs::path(stage) / archivedTreeName).string();
    const std::string backup = (fs::path(stage) / backupTreeName).string();
    InstallOutcome outcome;
    std::shared_ptr<FolderHold> hold;
    // Recorded before the folder exists, so that a crash from here on leaves a record to find the
    // stage by. An empty token does not stop the update; mark() then writes nothing.
    const std::string token = place.madeFolders.record(stage);
    try {
        makePrivateDirectory(stage);
        place.madeFolders.mark(stage, token);
        // Needs the folder to exist. On success the outcome shares the hold and keeps it beyond
        // this function; after a failure this pointer is the last one, and it lets go on return,
        // after the clean-up below.
        hold = std::make_shared<FolderHold>(stage);
        copyTree(candidate, staged);
        const std::string previous = swapInStagedTree(place.installedTree, staged, stage, manifest,
                                                      [&](const std::string& tree) {
                                                          // The candidate passed this check in the work
                                                          // folder; here it runs on the tree the swap hands
                                                          // over, with the installed tree as the reference.
                                                          validateTree(tree, place.identifier, &manifest, true,
                                                                       place.installedTree);
                                                      },
                                                      place.renames);
        outcome = InstallOutcome{InstallOutcome::Kind::installed, UpdateText::relaunching,
                                 "replaced bundle at " + place.installedTree + " with " + manifest.version +
                                     " (build " + std::to_string(manifest.build) + ")",
                                 {}, previous, stage, hold};
    } catch (const std::exception& error) {
        outcome = failed(UpdateText::replaceFailed, "replace bundle failed: " + describe(error));
    }
    // Empty after a failure and also when the swap had no previous tree to keep. Otherwise the
    // stage holds the replaced version, and the caller decides what becomes of it.
    if (outcome.previousTree.empty())
        cleanUpStage(place.installedTree, backup, stage);
    // The record goes only when the stage is really gone. If it still holds the previous tree, or
    // could not be removed, a later start can find it through the record.
    if (!somethingAt(stage))
        place.madeFolders.forget(stage);
    return outcome;
}

InstallOutcome unpackValidateAndPlace(const std::string& archive, const std::string& unpacked,
                                      const UpdateManifest& manifest, const InstallPlace& place) {
    // A value here is the reason for refusing the archive; no value means it was unpacked.
    if (const auto refused = unpackArchive(archive, unpacked, place.caps))
        return failed(UpdateText::unpackFailed, "unpacking the archive failed: " + *refused);
    const std::string candidate = (fs::path(unpacked) / archivedTreeName).string();
    // A tree without app-info.json, such as a shared prefix, cannot serve as a reference, so
    // validation runs without one.
    const std::optional<std::string> reference =
        isDedicatedTree(place.installedTree) ? std::optional<std::string>(place.installedTree) : std::nullopt;
    try {
        validateTree(candidate, place.identifier, &manifest, true, reference);
    } catch (const std::exception& error) {
        // A candidate that fails validation ends the update here; its archive is not offered to
        // the user through fallBack.
        return failed(UpdateText::signatureFailed, "verify candidate failed: " + describe(error));
    }
    if (!canReplaceTree(place.installedTree))
        return fallBack(archive, manifest, place, "bundle not writable (" + place.installedTree + "); ");
    // The swap takes the whole folder: only a folder the release alone put there may go, never one the
    // release was unpacked into beside the user's own files.
    if (const auto problem = releaseTreeProblem(place.installedTree, place.home))
        return fallBack(archive, manifest, place,
                        "not replacing " + place.installedTree + ", which is not a folder of Nokto's own (" +
                            problem->reason() + "); ");
    return replace(candidate, manifest, place);
}

} // namespace

InstallOutcome installUpdate(const std::string& archive, const std::string& workDir, const UpdateManifest& manifest,
                             const InstallPlace& place) {
    const std::string unpacked = (fs::path(workDir) / unpackFolderName).string();
    std::error_code error;
    fs::create_directories(unpacked, error);
    // Skipped after a failed creation, so the one test below covers both steps and `error` keeps
    // the first cause.
    if (!error)
        fs::permissions(unpacked, fs::perms::owner_all, error);
    if (error) {
        removeTree(workDir);
        place.madeFolders.forget(workDir);
        return failed(UpdateText::prepareFailed, "unpack folder failed: " + error.message());
    }
    InstallOutcome outcome = unpackValidateAndPlace(archive, unpacked, manifest, place);
    // Must come after the placing: the download lies in the work folder, and fallBack copies the
    // archive from there. The folder goes before its record, so a crash in between leaves a record
    // without a folder, not a folder nobody knows of.
    removeTree(workDir);
    place.madeFolders.forget(workDir);
    return outcome;
}

} // namespace nokto
