#pragma once

#include "install/MoveResult.h"

#include <optional>
#include <string>

namespace nokto {

// What the move to the applications folder may take for its own: the tree it moves must be a release's
// own folder, and what stands where it goes must be absent or an earlier copy of this program. Anything
// else belongs to the user and is never moved, set aside or deleted.

// Why the folder at `tree` is not a release's own tree and must not be moved, or none when it is: it is
// not the home folder `home` nor a folder holding it, its app-info.json names this program, and it holds
// nothing but the entries of its own signed file list.
std::optional<MoveError> releaseTreeRefusal(const std::string& tree, const std::string& home);

// What stands at a place a copy may go to.
enum class PlaceOccupant { nothing, earlierCopy, somethingElse };
// An earlier copy is a folder (not a link) whose own app-info.json names this program.
PlaceOccupant occupantOf(const std::string& place);

// The first of `name`, "name 2", "name 3"… in `folder` that is free or holds an earlier copy; none when
// every one holds something else.
std::optional<std::string> freePlaceIn(const std::string& folder, const std::string& name);

} // namespace nokto
