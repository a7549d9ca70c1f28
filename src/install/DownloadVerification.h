#pragma once

#include "install/UpdateManifest.h"

#include <string>

namespace nokto {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(const unsigned char (&digest)[32]);

// The SHA-256 of a file, read in pieces without following a link; none when it cannot be read.
std::optional<std::string> sha256OfFile(const std::string& path);

// Checks the downloaded archive against the manifest: its size (at least 1 byte, at most the cap, equal to
// `bytes` when given) and its SHA-256. The file is read in pieces, never whole. On any failure the file is
// deleted and an `UpdaterError` thrown.
void verifyDownload(const std::string& file, const UpdateManifest& manifest);

} // namespace nokto
