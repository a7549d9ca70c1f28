/*
 * Stages a copy of a program tree in a folder beside its destination, then swaps it in with
 * renames, and can undo the swap. The forward path sets a flag after each of the two renames that
 * touch the destination, and the rollback reads those flags to know what to reverse. A failed run
 * rolls itself back at once; after a successful one the object keeps its state, so the caller can
 * still roll back later. Removing the staging folder comes last, once nothing in it is needed for
 * the restore.
 */
#include "install/MoveInstallation.h"

#include "common/Localization.h"
#include "common/TextFormat.h"
#include "install/HandoffFiles.h"
#include "install/MoveHandoff.h"
#include "install/ReleaseTree.h"
#include "install/TreeSwap.h"
#include "install/UpdateFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

// Looks at the entry itself, so a link whose target is gone still counts as a link. Any lstat
// failure gives false.
bool isLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

MoveError MoveInstallation::Failure::asError() const {
    if (!recovery)
        return original;
    const std::string format =
        localized("%@ Recovery could not finish: %@. Recoverable files remain at %@.", uiLanguageCode());
    return MoveError{"recoveryFailed",
                     formatText(format, {original.description, recovery->description, directory})};
}

// The staging folder shares the destination's parent because rename cannot cross file systems. For
// "/opt/apps/Nokto" and ".oled-move-1" it is "/opt/apps/.oled-move-1". It is built from
// m_destination, which must therefore stay declared before m_directory.
MoveInstallation::MoveInstallation(const std::string& source, const std::string& destination,
                                   const std::string& directoryName, BeforeStep before, MadeFolders made)
    : m_source(resolvedPath(source)), m_destination(resolvedPath(destination, true)),
      m_directory((fs::path(m_destination).parent_path() / directoryName).string()), m_before(std::move(before)),
      m_made(std::move(made)) {}

std::optional<MoveError> MoveInstallation::before(Step step) const {
    return m_before ? m_before(step) : std::nullopt;
}

// Rolls back after a failure at any step; steps not reached have left their flags false, so the
// rollback skips them.
std::optional<MoveInstallation::Failure> MoveInstallation::run() {
    std::optional<MoveError> failure = stage();
    if (!failure)
        return std::nullopt;
    std::optional<MoveError> recovery = rollback();
    return Failure{*failure, std::move(recovery), m_directory};
}

std::optional<MoveError> MoveInstallation::stage() {
    // Both paths were resolved by the constructor, so a source reached through a link is still
    // recognised as the destination.
    if (m_source == m_destination)
        return MoveError{"fileWriteInvalidFileName",
                         "\"" + fs::path(m_destination).filename().string() +
                             "\" couldn't be saved because the file name is invalid."};
    if (auto error = before(Step::create))
        return error;
    if (auto error = createDirectory())
        return error;

    if (auto error = before(Step::copy))
        return error;
    const std::string replacement = m_directory + "/" + replacementName;
    try {
        copyTree(m_source, replacement);
    } catch (const std::exception& copyFailure) {
        return MoveError{"copyFailed", "Couldn't copy \"" + m_source + "\": " + copyFailure.what()};
    }
    prepareMovedCopy(replacement);

    if (somethingAt(m_destination)) {
        // Only an earlier copy of this program (or a bare link) is set aside; anything else is the user's.
        if (occupantOf(m_destination) != PlaceOccupant::earlierCopy && !isLink(m_destination))
            return MoveError{"destinationTaken",
                             formatText(localized("Nokto can't be moved to %@: it holds something that is not Nokto.",
                                                  uiLanguageCode()),
                                        {m_destination})};
        if (auto error = before(Step::preserve))
            return error;
        if (std::rename(m_destination.c_str(), (m_directory + "/" + previousName).c_str()) != 0)
            return fileError("move aside", m_destination, errno);
        // Set only after the rename succeeded: from here on the destination is empty, and a
        // failing install step makes the rollback put the earlier copy back.
        m_preserved = true;
    }

    if (auto error = before(Step::install))
        return error;
    if (std::rename(replacement.c_str(), m_destination.c_str()) != 0)
        return fileError("move into place", m_destination, errno);
    m_installed = true;
    return std::nullopt;
}

std::optional<MoveError> MoveInstallation::createDirectory() {
    const fs::path folder = fs::path(m_destination).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fileError("create", folder.string(), error.value());
    // Recorded before the folder exists, so a stop right after mkdir still leaves a record of it;
    // a failed mkdir takes the record back.
    const std::string token = m_made.record(m_directory);
    if (::mkdir(m_directory.c_str(), S_IRWXU) != 0) {
        // Saved first, since forgetting the record may change errno.
        const int failure = errno;
        m_made.forget(m_directory);
        return fileError("create", m_directory, failure);
    }
    // The mask may have taken bits away; 0700 is what the moved copy checks.
    if (::chmod(m_directory.c_str(), S_IRWXU) != 0)
        return fileError("create", m_directory, errno);
    m_made.mark(m_directory, token);
    m_hold = std::make_unique<FolderHold>(m_directory);
    return std::nullopt;
}

// Undoes the steps in reverse: the new copy must leave the destination before the earlier one can
// return. If the restore rename fails, m_installed is already false and m_preserved still true, so
// the next call skips the withdrawal and tries the restore again.
std::optional<MoveError> MoveInstallation::rollback() {
    const std::string replacement = m_directory + "/" + replacementName;
    if (m_installed) {
        if (auto error = before(Step::withdraw))
            return error;
        // The install rename freed this name in the staging folder, and the cleanup below deletes
        // whatever is there.
        if (std::rename(m_destination.c_str(), replacement.c_str()) != 0)
            return fileError("withdraw", m_destination, errno);
        m_installed = false;
    }
    if (m_preserved) {
        if (auto error = before(Step::restore))
            return error;
        if (std::rename((m_directory + "/" + previousName).c_str(), m_destination.c_str()) != 0)
            return fileError("restore", m_destination, errno);
        m_preserved = false;
    }
    if (somethingAt(m_directory)) {
        if (auto error = before(Step::cleanup))
            return error;
        if (auto error = removeHandoffFolder(m_directory, m_made))
            return error;
    }
    return std::nullopt;
}

// A missing replacement is no error for remove_all, so this also works before anything was copied.
// The record is forgotten only after rmdir succeeds; with "previous.app" still inside, rmdir fails
// and the record stays.
std::optional<MoveError> removeHandoffFolder(const std::string& directory, const MadeFolders& made) {
    std::error_code error;
    fs::remove_all(fs::path(directory) / MoveInstallation::replacementName, error);
    if (error)
        return fileError("remove", directory + "/" + MoveInstallation::replacementName, error.value());
    // An iteration error just ends the loop; files left behind then make rmdir fail, which reports
    // it.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (MoveHandoff::isOwnFileName(name) && ::unlink(it->path().c_str()) != 0)
            return fileError("remove", it->path().string(), errno);
    }
    MadeFolders::removeMark(directory);
    if (::rmdir(directory.c_str()) != 0)
        return fileError("remove", directory, errno);
    made.forget(directory);
    return std::nullopt;
}

void prepareMovedCopy(const std::string& tree) {
    auto ownerWritable = [](const fs::path& path) {
        struct stat info {};
        // chmod follows links, so links are skipped to leave their targets alone. The other mode
        // bits are kept: 0555 becomes 0755, 0444 becomes 0644.
        if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR))
            ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
    };
    // The iterator below yields only what is inside the tree, so the root needs its own call.
    ownerWritable(tree);
    std::error_code error;
    // The iterator does not descend through links to folders.
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end; it.increment(error))
        ownerWritable(it->path());
}

} // namespace nokto
