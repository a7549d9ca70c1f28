#pragma once

#include "platform/Workspace.h"

#include <optional>
#include <string>

namespace nokto {

// The identifier of the running app (with a window of its own) that a hook's app text names, else the text
// itself when it looks like an identifier, else `fallback`.
std::optional<std::string> resolveHookAppID(const std::optional<std::string>& candidate,
                                            const std::optional<std::string>& fallback, const Workspace& workspace);

} // namespace nokto
