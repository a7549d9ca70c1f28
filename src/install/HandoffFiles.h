#pragma once

#include "install/MoveResult.h"

#include <string>

namespace nokto {

// The small files of the move handoff: written atomically (a private temporary file beside the target,
// replaced in one step) and read without following a link.

// Writes `bytes` as `name` in `folder`, mode 0600; the error of the first step that failed.
std::optional<MoveError> writeFileAtomically(const std::string& folder, const std::string& name,
                                             const std::string& bytes);

// The whole file, at most 64 KiB; a link, a folder or a larger file is an error.
MoveResult<std::string> readSmallFile(const std::string& path);

// `path` with its links resolved and its "." and ".." folded; the part that does not exist yet is kept as
// written. The last component is resolved too unless `keepLast`: an item about to be replaced is itself
// replaced, never the target of a link standing there.
std::string resolvedPath(const std::string& path, bool keepLast = false);

} // namespace nokto
