#pragma once

#include "edges/HUDTree.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// Bounded reads of other processes' element trees: a small window's tree for the heads-up window test, and
// the roles of elements that take typed text.

// The five attributes one node read asks for, in the order the reader takes the answers apart.
const std::vector<std::string>& hudNodeAttributes();

// Reads `element` and its descendants as a node tree. `depth` is 1 for the first level below the window the
// walk started from; `readsSoFar` counts element reads across one walk (start it at 0 and pass the same
// counter down). Gives none past depth 5, once `deadline` (uptime) has come, on the 17th read of a walk, for
// an element with 7 or more children, for any failed or malformed read, and for every node above such a one.
std::optional<HUDNode> readHUDNode(Accessibility& ax, const Clock& clock, AXElement element, int depth,
                                   int& readsSoFar, Seconds deadline,
                                   const std::vector<std::string>& attributes = hudNodeAttributes());

// The roles of elements that take typed text.
const std::set<std::string>& textInputRoles();

} // namespace nokto
