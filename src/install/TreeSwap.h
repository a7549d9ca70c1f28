#pragma once

#include "install/UpdateManifest.h"

#include <functional>
#include <string>

namespace nokto {

// The two renames the swap makes, replaceable so a test can make either fail.
struct SwapRenames {
    // Exchanges two entries in one atomic step (renameat2 with RENAME_EXCHANGE); 0 or -1 with errno.
    std::function<int(int fromDir, const char* from, int toDir, const char* to)> exchange;
    // Moves one entry (renameat); 0 or -1 with errno.
    std::function<int(int fromDir, const char* from, int toDir, const char* to)> move;
    static SwapRenames system();
};

// Whether the installed tree may be replaced in place: it is dedicated, and this user may write its
// folder and the tree itself (a read-only mount stops root too).
bool canReplaceTree(const std::string& installed);

// Copies a tree keeping links (as links) and modes; whatever is at the destination goes first. Throws
// `UpdaterError::copyFailed`.
void copyTree(const std::string& source, const std::string& destination);

// Puts the staged tree in place of the installed one: validates it, then exchanges the two entries
// atomically; when the exchange fails, the installed tree moves to the backup path inside `backupDir`, the
// staged one into its place, and the backup is restored when that fails. Throws `UpdaterError`. The
// previous tree is kept, never deleted: answers where it now lies (the staged path after an exchange, else
// the backup path), or empty when nothing was installed.
std::string swapInStagedTree(const std::string& installed, const std::string& staged, const std::string& backupDir,
                      const UpdateManifest& manifest, const std::function<void(const std::string&)>& validateStaged,
                      const SwapRenames& renames = SwapRenames::system());

// Puts the previous tree back in place of the installed one, whose new tree then goes with the stage folder
// that held the previous one (only what the update made is deleted). False when it could not, and then
// both trees stay where they are.
bool putBackPreviousTree(const std::string& installed, const std::string& previous, const std::string& stage,
                         const SwapRenames& renames = SwapRenames::system());

// Deletes the stage folder, unless it holds the only copy of the previous tree.
void cleanUpStage(const std::string& installed, const std::string& backup, const std::string& stage);

inline constexpr const char* backupTreeName = "Nokto-prev";
// Where a new tree that failed at once waits, in its stage, while the previous one goes back into place.
inline constexpr const char* failedTreeName = "Nokto-failed";

} // namespace nokto
