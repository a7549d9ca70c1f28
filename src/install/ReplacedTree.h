#pragma once

#include "platform/ProgramCopies.h"

#include <functional>
#include <string>

namespace nokto {

// Moves an item to the user's Trash: the program's `ProgramCopies::moveToTrash`, or a test's.
using MoveToTrash = std::function<TrashResult(const std::string&)>;

// Where a tree this program replaced went.
struct ReplacedTreeOutcome {
    bool trashed = false;
    // Where it was put before the Trash was asked: where it stays when the Trash refused it.
    std::string place;
    // Why the Trash refused it.
    std::string reason;
    // For log lines: "moved to the Trash as \"Nokto 1.0.0\"", or "stays at …: the Trash refused it (…)".
    std::string description() const;
};

// "Nokto 1.0.0": the name a replaced tree goes by, from its app-info.json; "Nokto" when its version
// cannot be told.
std::string replacedTreeName(const std::string& tree);

// Sends a tree this program replaced (an earlier version, never the user's folder) to the Trash under a
// name that says what it is. It is first renamed to that name ("… 2", "… 3" when taken) in `folder`, the
// folder it was replaced in, so the Trash's restore puts it back there and not into a hidden folder of
// ours that is gone by then. When the Trash refuses, it stays at that place, in plain view.
ReplacedTreeOutcome trashReplacedTree(const std::string& tree, const std::string& folder,
                                      const MoveToTrash& moveToTrash);

} // namespace nokto
