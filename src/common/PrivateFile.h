#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace nokto {

// Why a private file could not be put in place: the step that failed ("create", "write" or "replace"),
// the file it was working on and the system's error number.
struct PrivateFileFailure {
    std::string action;
    std::string path;
    int error = 0;

    // "cannot write /path/.name.UUID.tmp (No space left on device)"
    std::string text() const;
};

// Replaces `folder`/`name` with `bytes` in one step: a hidden temporary file in the same folder, mode 0600,
// created without following links, written and synced, then renamed over the target. The rename replaces
// a link standing at the target instead of writing through it. On failure the older file stays as it was
// and no temporary file is left behind. `written`, when given, receives the new file's status.
// `stillCurrent`, when given, is asked once the new file is complete, right before it takes the old one's
// place: false leaves the old file as it is and fails with "replace" and ECANCELED. `mode` replaces 0600
// where the file must keep permission bits of its own (one the user keeps elsewhere, behind a link).
std::optional<PrivateFileFailure> replacePrivateFile(const std::string& folder, const std::string& name,
                                                     std::string_view bytes, struct stat* written = nullptr,
                                                     const std::function<bool()>& stillCurrent = {},
                                                     mode_t mode = 0600);

} // namespace nokto
