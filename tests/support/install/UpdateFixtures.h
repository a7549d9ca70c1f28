#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nokto::testing {

// A fresh temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The release fields of a fixture tree.
struct FixtureRelease {
    std::string version = "2.0.0";
    std::string build = "50";
    std::string id = "local.umbrafold";
    std::string program = "#!/bin/sh\nexit 0\n";
};

// An install tree as the release build makes it: bin/nokto, its desktop entry and app-info.json.
void writeFixtureTree(const std::string& tree, const FixtureRelease& release = {});

// The test build's maker key (made at configure time and pinned in the test build).
std::string testMakerKeyPath();
// A key pinned nowhere, made on first use and kept for the run.
std::string unpinnedKeyPath();

// Writes signature.json for the tree as it is now, signed with the PEM private key at `keyPath`.
void signTree(const std::string& tree, const std::string& keyPath);

// One entry of a fixture archive.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, hardlink, fifo } kind = Kind::file;
    std::string path;
    std::string content;  // file: the bytes; symlink or hardlink: the target
    unsigned mode = 0644;
    // When set, the header declares this size for a file (and the content is that many zero bytes).
    std::optional<std::int64_t> zeroBytes;
};

// A gzip-compressed tar of the given entries, or of the whole folder `tree` under the name `prefix`.
void writeArchive(const std::string& archive, const std::vector<ArchiveEntry>& entries);
void writeTreeArchive(const std::string& archive, const std::string& tree, const std::string& prefix = "Nokto");

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
std::string sha256OfText(const std::string& bytes);
// Everything at `path` by relative path ("" for the path itself): a file's bytes, "<dir>" for a folder,
// "<link>" and the target for a link. Empty when nothing is there.
std::map<std::string, std::string> snapshotOf(const std::string& path);
// The names in a folder, sorted ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);

} // namespace nokto::testing
