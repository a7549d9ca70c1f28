#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace nokto {

// libarchive's functions the unpacking of a downloaded release uses, opened on the first unpacking rather
// than at start (with the compression and XML libraries it brings).
struct ArchiveLibrary {
    decltype(&::archive_read_new) readNew = nullptr;
    decltype(&::archive_read_free) readFree = nullptr;
    decltype(&::archive_read_support_filter_all) readSupportFilterAll = nullptr;
    decltype(&::archive_read_support_format_tar) readSupportFormatTar = nullptr;
    decltype(&::archive_read_open_filename) readOpenFilename = nullptr;
    decltype(&::archive_read_next_header) readNextHeader = nullptr;
    decltype(&::archive_read_data_block) readDataBlock = nullptr;
    decltype(&::archive_write_disk_new) writeDiskNew = nullptr;
    decltype(&::archive_write_disk_set_options) writeDiskSetOptions = nullptr;
    decltype(&::archive_write_header) writeHeader = nullptr;
    decltype(&::archive_write_data_block) writeDataBlock = nullptr;
    decltype(&::archive_write_finish_entry) writeFinishEntry = nullptr;
    decltype(&::archive_write_free) writeFree = nullptr;
    decltype(&::archive_error_string) errorString = nullptr;
    decltype(&::archive_entry_pathname) entryPathname = nullptr;
    decltype(&::archive_entry_set_pathname) entrySetPathname = nullptr;
    decltype(&::archive_entry_hardlink) entryHardlink = nullptr;
    decltype(&::archive_entry_symlink) entrySymlink = nullptr;
    decltype(&::archive_entry_filetype) entryFiletype = nullptr;
    decltype(&::archive_entry_mode) entryMode = nullptr;
    decltype(&::archive_entry_size) entrySize = nullptr;

    // The process's one copy, opened on the first call (from any thread); null, with a log line, when the
    // library or one of these functions cannot be found.
    static const ArchiveLibrary* get();
};

} // namespace nokto
