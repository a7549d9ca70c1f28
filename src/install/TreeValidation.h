#pragma once

#include "install/UpdateManifest.h"

#include <optional>
#include <string>

namespace nokto {

// Checks an install tree before it may replace the running one, in order: a folder, its app-info.json, the
// release it names (when a manifest is given), an accepted identifier, a safe executable name, bin/ and the
// executable in it, no link that leads out, and (when asked) the maker's signature against the reference
// tree's signer. Throws `UpdaterError::invalidBundle` with the code of the first failure.
void validateTree(const std::string& tree, const std::optional<std::string>& expectedIdentifier,
                  const UpdateManifest* manifest, bool checkSignature, const std::optional<std::string>& reference);

// No link below the tree points outside it, by its text or once resolved.
void rejectEscapingLinks(const std::string& tree);

// The signer policy: the candidate must be signed by a pinned key, and by the same signer as the
// reference tree.
void verifyTreeSigner(const std::string& candidate, const std::optional<std::string>& reference);

} // namespace nokto
