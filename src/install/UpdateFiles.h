#pragma once

#include <string>

namespace nokto {

// Creates one new directory only this user may enter; throws `UpdaterError::copyFailed` when the target
// exists, cannot be opened as a directory without following a link, or is not private afterwards. A missing
// parent is created (mode 0700), its error thrown as a `std::filesystem::filesystem_error`.
void makePrivateDirectory(const std::string& path);

// Removes a file, a link or a whole folder without following any link; errors are ignored.
void removeTree(const std::string& path);

// Whether something, a dangling link included, is at `path`.
bool somethingAt(const std::string& path);

} // namespace nokto
