/*
 * Unpacks a tar archive as one loop over its entries, each checked before anything of it is
 * written. An entry's path is split into pieces, tested against the refusals and caps, moved under
 * the destination and passed to libarchive's disk writer; a regular file's data then follows block
 * by block. One running byte total spans the whole archive. The first refusal or library error
 * ends the loop and comes back as a short tag, often followed by the entry's name or the library's
 * message.
 */
#include "install/ArchiveExtraction.h"

#include "install/ArchiveLibrary.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace nokto {

namespace {

using ArchiveReader = std::unique_ptr<archive, int (*)(archive*)>;

// The library's last error on `handle`; it may have none to give.
std::string errorText(const ArchiveLibrary& lib, archive* handle) {
    // Building a std::string from a null pointer is undefined, so a missing message becomes an
    // empty one.
    const char* text = lib.errorString(handle);
    return text ? text : "";
}

// The path's pieces without "." and empty ones; none when it is absolute or climbs with "..".
std::optional<std::vector<std::string>> safePieces(const std::string& path) {
    // An empty path is refused like an absolute one, so an entry without a name never reaches the
    // writer.
    if (path.empty() || path.front() == '/')
        return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        // With no slash left, find gives npos and the minimum clamps it to the end: the last piece
        // is still taken, and `start` then passes the size and ends the loop. "a//b/./c" gives a,
        // b, c.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..")
            return std::nullopt;
        if (!piece.empty() && piece != ".")
            pieces.push_back(piece);
        start = slash + 1;
    }
    return pieces;
}

// Whether a link at `entryPieces` pointing at `target` stays inside the unpacked folder, read lexically.
bool linkStaysInside(const std::vector<std::string>& entryPieces, const std::string& target) {
    if (target.empty() || target.front() == '/')
        return false;
    // The target is read from the folder holding the link, so the link's own name does not count.
    // For "a/b/link" the depth starts at 2: "../../x" goes 1, 0, 1 and stays inside, while
    // "../../../x" reaches -1.
    int depth = static_cast<int>(entryPieces.size()) - 1;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string piece = target.substr(start, slash - start);
        if (piece == "..")
            --depth;
        else if (!piece.empty() && piece != ".")
            ++depth;
        // Tested after each piece, not at the end: a target that climbs out and comes back in by
        // name is refused too.
        if (depth < 0)
            return false;
        start = slash + 1;
    }
    return true;
}

// The reason this entry may not be unpacked, or none.
std::optional<std::string> refusal(const ArchiveLibrary& lib, archive_entry* entry,
                                   const std::vector<std::string>& pieces, const UnpackCaps& caps) {
    const std::string name = lib.entryPathname(entry) ? lib.entryPathname(entry) : "";
    // The entry's own name counts as a piece: with a cap of 64, a path of 64 pieces passes and one
    // of 65 does not.
    if (static_cast<int>(pieces.size()) > caps.maxDepth)
        return "too-deep:" + name;
    // A hard link is known by its link target; it has no file type of its own, so the type test
    // below cannot stand in for this one.
    if (lib.entryHardlink(entry))
        return "hard-link:" + name;
    const mode_t type = lib.entryFiletype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return "special-file:" + name;
    if (lib.entryMode(entry) & (S_ISUID | S_ISGID))
        return "setuid-or-setgid:" + name;
    if (type == AE_IFLNK) {
        const char* target = lib.entrySymlink(entry);
        if (!target || !linkStaysInside(pieces, target))
            return "link-escapes:" + name;
    }
    return std::nullopt;
}

// Copies the entry's data, counting it against the unpacked total.
std::optional<std::string> copyData(const ArchiveLibrary& lib, archive* reader, archive* writer,
                                    std::int64_t& unpacked, const UnpackCaps& caps) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = lib.readDataBlock(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        // Warnings count as failures as well, since only ARCHIVE_OK goes on.
        if (status != ARCHIVE_OK)
            return std::string("archive-error:") + errorText(lib, reader);
        // Counted before the write, so the block that crosses the cap is not written.
        unpacked += static_cast<std::int64_t>(size);
        if (unpacked > caps.maxBytes)
            return std::string("unpacked-size-over-cap");
        if (lib.writeDataBlock(writer, block, size, offset) != ARCHIVE_OK)
            return std::string("write-error:") + errorText(lib, writer);
    }
}

} // namespace

std::optional<std::string> unpackArchive(const std::string& archivePath, const std::string& destination,
                                         const UnpackCaps& caps) {
    const ArchiveLibrary* const opened = ArchiveLibrary::get();
    if (!opened)
        return std::string("archive-error:The archive library could not be opened.");
    const ArchiveLibrary& lib = *opened;
    // Both handles are of the same libarchive type and differ only in the function that frees
    // them, which runs on every return below.
    ArchiveReader reader(lib.readNew(), lib.readFree);
    // Any compression the library knows is accepted, but only tar inside it.
    lib.readSupportFilterAll(reader.get());
    lib.readSupportFormatTar(reader.get());
    if (lib.readOpenFilename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        return std::string("archive-error:") + errorText(lib, reader.get());
    ArchiveReader writer(lib.writeDiskNew(), lib.writeFree);
    // Entries are written under the destination's absolute path, so only their own names are checked for
    // being absolute (above); libarchive still refuses ".." and writing through a link.
    lib.writeDiskSetOptions(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    // Shared by all entries: copyData adds to it by reference, so many small files meet the same
    // cap as one large file.
    std::int64_t unpacked = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = lib.readNextHeader(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        if (status != ARCHIVE_OK)
            return std::string("archive-error:") + errorText(lib, reader.get());
        // Every header counts, also those skipped below.
        if (++entries > caps.maxEntries)
            return std::string("too-many-entries");
        const std::string name = lib.entryPathname(entry) ? lib.entryPathname(entry) : "";
        const auto pieces = safePieces(name);
        if (!pieces)
            return "entry-escapes:" + name;
        // A name such as "./" stands for the destination itself, which already exists; skipping it
        // leaves that folder's mode alone.
        if (pieces->empty())
            continue;
        if (const auto refused = refusal(lib, entry, *pieces, caps))
            return refused;
        // A declared size past the cap is refused before a byte of it is written.
        if (unpacked + std::max<la_int64_t>(lib.entrySize(entry), 0) > caps.maxBytes)
            return std::string("unpacked-size-over-cap");
        // Renamed only after the checks, because the refusal reasons quote the path the entry
        // carries.
        lib.entrySetPathname(entry, (destination + "/" + name).c_str());
        if (lib.writeHeader(writer.get(), entry) != ARCHIVE_OK)
            return std::string("write-error:") + errorText(lib, writer.get());
        if (lib.entryFiletype(entry) == AE_IFREG)
            if (auto failed = copyData(lib, reader.get(), writer.get(), unpacked, caps))
                return failed;
        if (lib.writeFinishEntry(writer.get()) != ARCHIVE_OK)
            return std::string("write-error:") + errorText(lib, writer.get());
    }
}

} // namespace nokto
