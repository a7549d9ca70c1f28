#include "install/ArchiveExtraction.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace nokto {

namespace {

using ArchiveReader = std::unique_ptr<archive, int (*)(archive*)>;

// The path's pieces without "." and empty ones; none when it is absolute or climbs with "..".
std::optional<std::vector<std::string>> safePieces(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return std::nullopt;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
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
    int depth = static_cast<int>(entryPieces.size()) - 1;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t slash = std::min(target.find('/', start), target.size());
        const std::string piece = target.substr(start, slash - start);
        if (piece == "..")
            --depth;
        else if (!piece.empty() && piece != ".")
            ++depth;
        if (depth < 0)
            return false;
        start = slash + 1;
    }
    return true;
}

// The reason this entry may not be unpacked, or none.
std::optional<std::string> refusal(archive_entry* entry, const std::vector<std::string>& pieces, const UnpackCaps& caps) {
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    if (static_cast<int>(pieces.size()) > caps.maxDepth)
        return "too-deep:" + name;
    if (archive_entry_hardlink(entry))
        return "hard-link:" + name;
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
        return "special-file:" + name;
    if (archive_entry_mode(entry) & (S_ISUID | S_ISGID))
        return "setuid-or-setgid:" + name;
    if (type == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        if (!target || !linkStaysInside(pieces, target))
            return "link-escapes:" + name;
    }
    return std::nullopt;
}

// Copies the entry's data, counting it against the unpacked total.
std::optional<std::string> copyData(archive* reader, archive* writer, std::int64_t& unpacked, const UnpackCaps& caps) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        if (status != ARCHIVE_OK)
            return std::string("archive-error:") + archive_error_string(reader);
        unpacked += static_cast<std::int64_t>(size);
        if (unpacked > caps.maxBytes)
            return std::string("unpacked-size-over-cap");
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return std::string("write-error:") + archive_error_string(writer);
    }
}

} // namespace

std::optional<std::string> unpackArchive(const std::string& archivePath, const std::string& destination,
                                         const UnpackCaps& caps) {
    ArchiveReader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        return std::string("archive-error:") + archive_error_string(reader.get());
    ArchiveReader writer(archive_write_disk_new(), archive_write_free);
    // Entries are written under the destination's absolute path, so only their own names are checked for
    // being absolute (above); libarchive still refuses ".." and writing through a link.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    std::int64_t unpacked = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        if (status != ARCHIVE_OK)
            return std::string("archive-error:") + archive_error_string(reader.get());
        if (++entries > caps.maxEntries)
            return std::string("too-many-entries");
        const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        const auto pieces = safePieces(name);
        if (!pieces)
            return "entry-escapes:" + name;
        if (pieces->empty())
            continue;
        if (const auto refused = refusal(entry, *pieces, caps))
            return refused;
        // A declared size past the cap is refused before a byte of it is written.
        if (unpacked + std::max<la_int64_t>(archive_entry_size(entry), 0) > caps.maxBytes)
            return std::string("unpacked-size-over-cap");
        archive_entry_set_pathname(entry, (destination + "/" + name).c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return std::string("write-error:") + archive_error_string(writer.get());
        if (archive_entry_filetype(entry) == AE_IFREG)
            if (auto failed = copyData(reader.get(), writer.get(), unpacked, caps))
                return failed;
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return std::string("write-error:") + archive_error_string(writer.get());
    }
}

} // namespace nokto
