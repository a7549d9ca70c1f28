#pragma once

#include "install/MoveResult.h"

#include <optional>
#include <string>

namespace nokto {

// What the move to the applications folder may take for its own: the tree it moves must be a release's
// own folder, and what stands where it goes must be absent or an earlier copy of this program. Anything
// else belongs to the user and is never moved, set aside or deleted.

// Why a folder is not a release's own tree. A release's own tree is not the home folder nor a folder
// holding it, its app-info.json names this program, and it holds nothing but the entries of its own
// signed file list.
struct ReleaseTreeProblem {
    enum class Kind { homeFolder, holdsHomeFolder, notARelease, noFileList, otherFiles };
    Kind kind = Kind::notARelease;
    // The folder with its links resolved.
    std::string tree;
    // otherFiles: the first entry below the folder that its list does not name.
    std::string otherEntry;
    // The plain reason for log lines: "it also holds \"notes.txt\", which is not part of the release".
    std::string reason() const;
};

// Why the folder at `tree` is not a release's own tree, or none when it is. The update and the move take
// only such a tree for their own: anything else holds the user's files.
std::optional<ReleaseTreeProblem> releaseTreeProblem(const std::string& tree, const std::string& home);

// The same question asked by the move, answered with the move's own error.
std::optional<MoveError> releaseTreeRefusal(const std::string& tree, const std::string& home);

// What stands at a place a copy may go to.
enum class PlaceOccupant { nothing, earlierCopy, somethingElse };
// An earlier copy is a folder (not a link) whose own app-info.json names this program.
PlaceOccupant occupantOf(const std::string& place);

// The first of `name`, "name 2", "name 3"… in `folder` that is free or holds an earlier copy; none when
// every one holds something else.
std::optional<std::string> freePlaceIn(const std::string& folder, const std::string& name);

} // namespace nokto
