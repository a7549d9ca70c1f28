#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nokto::testing {

// Runs `check` while `folder` cannot be written, and returns its answer (0 to 199); none when that cannot
// be arranged here. A user other than root gets a folder without write bits. Root ignores those, so for root
// the check runs in a child process with a mount namespace of its own, where the folder is bound over
// itself read-only; the parent's view of it never changes.
std::optional<int> withReadOnlyFolder(const std::string& folder, const std::function<int()>& check);

} // namespace nokto::testing
