#pragma once

#include <string>

namespace nokto {

// Removes the staging entries (".nokto-update-stage-" followed by anything) that interrupted updates left
// in `folder`. Symbolic links are removed as links: nothing they point to is followed or touched. Errors
// skip the entry; nothing is reported.
void removeStaleUpdateStages(const std::string& folder);

} // namespace nokto
