/*
 * Replaces an installed folder tree with a staged one by renaming, and can reverse that step. The
 * swap validates the staged tree, then holds its parent folders and the backup folder open, so
 * that its renames work on the folders it checked. One atomic exchange is tried first, then two
 * separate moves. The route taken decides where the previous tree ends up, so the path returned by
 * the swap is what a later put-back needs as `previous`. Clean-up comes last, because the stage
 * may hold the only previous copy.
 */
#include "install/TreeSwap.h"

#include "install/InstalledTree.h"
#include "install/UpdateFiles.h"
#include "install/UpdaterError.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void swapFailure(const std::string& code) { throw UpdaterError::swapFailed(code); }

// A folder opened without following a link; closed when the guard goes.
struct OpenFolder {
    int fd = -1;
    // A link or a non-folder as the last component makes the open fail and leaves `fd` at -1, so
    // callers test `fd` before using it.
    explicit OpenFolder(const std::string& path)
        : fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC)) {}
    OpenFolder(int parent, const std::string& name)
        : fd(openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (fd >= 0)
            close(fd);
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    // Asks the open descriptor, not the path, so the answer is about the very folder held. 077
    // masks the group and other bits: 0700 passes, while 0750 leaves 050 and fails when privacy is
    // required.
    bool ownedPrivateFolder(bool requirePrivate) const {
        struct stat info {};
        return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
               (!requirePrivate || (info.st_mode & 077) == 0);
    }
};

bool isUsableName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

bool effectivelyWritable(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

} // namespace

SwapRenames SwapRenames::system() {
    return SwapRenames{
        [](int fromDir, const char* from, int toDir, const char* to) {
            return renameat2(fromDir, from, toDir, to, RENAME_EXCHANGE);
        },
        [](int fromDir, const char* from, int toDir, const char* to) { return renameat(fromDir, from, toDir, to); }};
}

bool canReplaceTree(const std::string& installed) {
    if (!isDedicatedTree(installed))
        return false;
    const std::string parent = fs::path(installed).parent_path().string();
    // Renaming an entry changes its parent folder, so the parent must be writable even when
    // nothing is installed yet.
    if (!effectivelyWritable(parent))
        return false;
    // Moving a folder to another parent also rewrites its ".." entry, which needs write permission
    // on the folder itself.
    return !somethingAt(installed) || effectivelyWritable(installed);
}

void copyTree(const std::string& source, const std::string& destination) {
    if (somethingAt(destination)) {
        std::error_code error;
        fs::remove_all(destination, error);
        if (error)
            throw UpdaterError::copyFailed("remove-destination-failed-" + std::to_string(error.value()));
    }
    std::error_code error;
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        throw UpdaterError::copyFailed("copy-failed-" + std::to_string(error.value()));
}

std::string swapInStagedTree(const std::string& installed, const std::string& staged, const std::string& backupDir,
                      const UpdateManifest&, const std::function<void(const std::string&)>& validateStaged,
                      const SwapRenames& renames) {
    // Refusal is by exception, and it comes before anything is opened, deleted or moved, so the
    // installed tree and an older backup survive it.
    validateStaged(staged);
    const std::string installedName = fs::path(installed).filename().string();
    const std::string stagedName = fs::path(staged).filename().string();
    // A path with a trailing slash has an empty filename and is refused here.
    if (!isUsableName(installedName) || !isUsableName(stagedName))
        swapFailure("invalid-bundle-name");
    OpenFolder installedParent(fs::path(installed).parent_path().string());
    if (installedParent.fd < 0)
        swapFailure("open-current-parent-failed");
    OpenFolder stageParent(fs::path(staged).parent_path().string());
    if (stageParent.fd < 0)
        swapFailure("open-stage-parent-failed");
    // Whoever can write in the stage's parent could replace the staged tree after its validation,
    // hence the demand for no group or other access.
    if (!stageParent.ownedPrivateFolder(true))
        swapFailure("unsafe-stage-parent");
    {
        OpenFolder stagedTree(stageParent.fd, stagedName);
        if (stagedTree.fd < 0)
            swapFailure("staged-not-directory");
        // The tree itself may be readable by others, so a mode such as 0755 is accepted; only type
        // and owner count.
        if (!stagedTree.ownedPrivateFolder(false))
            swapFailure("staged-verify-failed");
    }
    OpenFolder backup(backupDir);
    if (backup.fd < 0)
        swapFailure("open-backup-dir-failed");
    if (!backup.ownedPrivateFolder(true))
        swapFailure("unsafe-backup-dir");
    const std::string backupPath = (fs::path(backupDir) / backupTreeName).string();
    // A rename cannot replace a folder that has contents, so an older backup would block the
    // fallback. The return value also relies on this path starting out empty.
    removeTree(backupPath);

    struct stat current {};
    if (fstatat(installedParent.fd, installedName.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISDIR(current.st_mode))
            swapFailure("current-app-is-not-directory");
        // Any failure leads to the two moves, for example a file system that does not support the
        // exchange.
        if (renames.exchange(installedParent.fd, installedName.c_str(), stageParent.fd, stagedName.c_str()) == 0)
            return staged; // now the previous tree
        // From here until the staged tree arrives, nothing lies at the installed path.
        if (renames.move(installedParent.fd, installedName.c_str(), backup.fd, backupTreeName) != 0)
            swapFailure("move-current-to-backup");
    }
    if (renames.move(stageParent.fd, stagedName.c_str(), installedParent.fd, installedName.c_str()) != 0) {
        // Restores only when the installed name is vacant and a backup exists; a first
        // installation has nothing to restore.
        if (!somethingAt(installed) && somethingAt(backupPath))
            renames.move(backup.fd, backupTreeName, installedParent.fd, installedName.c_str());
        swapFailure("move-staged-to-current");
    }
    return somethingAt(backupPath) ? backupPath : std::string();
}

bool putBackPreviousTree(const std::string& installed, const std::string& previous, const std::string& stage,
                         const SwapRenames& renames) {
    if (renames.exchange(AT_FDCWD, installed.c_str(), AT_FDCWD, previous.c_str()) != 0) {
        // Without the exchange: the new tree aside into the stage, the previous one into its place.
        const std::string failed = (fs::path(stage) / failedTreeName).string();
        // The previous tree has not been touched yet, so giving up here leaves both trees in
        // place.
        if (renames.move(AT_FDCWD, installed.c_str(), AT_FDCWD, failed.c_str()) != 0)
            return false;
        if (renames.move(AT_FDCWD, previous.c_str(), AT_FDCWD, installed.c_str()) != 0) {
            // The installed path is vacant at this point, so the new tree returns to it before the
            // failure is reported.
            renames.move(AT_FDCWD, failed.c_str(), AT_FDCWD, installed.c_str());
            return false;
        }
    }
    removeTree(stage); // holds only the new tree this update made
    return true;
}

void cleanUpStage(const std::string& installed, const std::string& backup, const std::string& stage) {
    // A swap stopped between its two fallback moves leaves this state: nothing installed, the
    // previous tree in the backup. Deleting a stage that contains that backup would lose it.
    if (!somethingAt(installed) && somethingAt(backup))
        return;
    removeTree(stage);
}

} // namespace nokto
