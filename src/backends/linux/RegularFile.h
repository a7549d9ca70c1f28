#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace nokto {

// Which file, and which state of it: an edit in place keeps the inode but not the size or the time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What reading a file of the user's gave: its text, nothing because it is not there, or a refusal with the
// reason in words ("a FIFO", "larger than 8 MB").
struct RegularFileRead {
    enum class Outcome { read, missing, refused };
    Outcome outcome = Outcome::missing;
    std::string text;
    std::string reason;
    // Which file was read, so a later look can tell whether it is still the same one.
    FileIdentity identity;
    // Set when the path is a symbolic link: the file it leads to, read (and to be written) in its place.
    std::optional<std::string> linkTarget;
    // A link refused although what it leads to may hold the user's settings (a file of another user): the
    // link is the user's own, so it stays where it is and nothing is written through it.
    bool leaveInPlace = false;
    // The path is a symbolic link, whatever it leads to.
    bool throughLink = false;
    // What was looked at is a regular file, read or not: one that does not read may be half written.
    bool regularFile = false;
    // The permission bits of the regular file looked at.
    mode_t permissions = 0;
};

// Reads a file without ever blocking on it: it is opened non-blocking and accepted only when it is a regular
// file of at most `sizeCap` bytes. A FIFO, socket, device or folder is refused without being read. A
// symbolic link is followed to the file it leads to when that is a regular file of the user's (or the
// system's, read-only for the user); a link to anything else, to nothing or to another user's file is
// refused.
RegularFileRead readRegularFile(const std::string& path, std::size_t sizeCap);

// The whole content of a file held open, from its start, or none when it cannot be read or exceeds
// `sizeCap`.
std::optional<std::string> readHeldFile(int descriptor, std::size_t sizeCap);

// The folder and the name of a path: "/a/b/c" gives "/a/b" and "c".
std::pair<std::string, std::string> splitPath(const std::string& path);

FileIdentity identityOf(const struct stat& info);

// Moves the entry at `folder/name` aside, to "<name>.unreadable-<UTC time>" in the same folder, without
// following a link and without replacing anything already there; a regular file gets mode 0600. Answers the
// new name, or none when the entry could not be moved (the reason is then in `error`).
std::optional<std::string> moveAsideUnreadable(const std::string& folder, const std::string& name, std::time_t now,
                                               int& error);

// Creates the folder and any missing parents, private to the user. False with `error` set when it cannot.
bool makePrivateFolder(const std::string& folder, int& error);

} // namespace nokto
