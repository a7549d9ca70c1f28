/*
 * Opens libarchive at run time and keeps one table of its functions for the whole process. The
 * first get() passes the library's name and bindAll to the shared-library helper, and the result
 * stays in a static for later calls.
 */
#include "install/ArchiveLibrary.h"

#include "common/SharedLibrary.h"

namespace nokto {

namespace {

// libarchive 3 has kept this ABI name throughout; the headers built against are of that series.
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000);
// The pointer types come from the headers at build time and the code from this library at run
// time, so both must share one ABI.
constexpr const char* archiveSoname = "libarchive.so.13";

// Stops at the first function that does not bind and returns false. A pointer added to the table
// needs its own line here, or it stays null.
bool bindAll(SharedLibrary& library, ArchiveLibrary& f) {
    return library.bind(f.readNew, "archive_read_new") && library.bind(f.readFree, "archive_read_free") &&
           library.bind(f.readSupportFilterAll, "archive_read_support_filter_all") &&
           library.bind(f.readSupportFormatTar, "archive_read_support_format_tar") &&
           library.bind(f.readOpenFilename, "archive_read_open_filename") &&
           library.bind(f.readNextHeader, "archive_read_next_header") &&
           library.bind(f.readDataBlock, "archive_read_data_block") &&
           library.bind(f.writeDiskNew, "archive_write_disk_new") &&
           library.bind(f.writeDiskSetOptions, "archive_write_disk_set_options") &&
           library.bind(f.writeHeader, "archive_write_header") &&
           library.bind(f.writeDataBlock, "archive_write_data_block") &&
           library.bind(f.writeFinishEntry, "archive_write_finish_entry") &&
           library.bind(f.writeFree, "archive_write_free") &&
           library.bind(f.errorString, "archive_error_string") &&
           library.bind(f.entryPathname, "archive_entry_pathname") &&
           library.bind(f.entrySetPathname, "archive_entry_set_pathname") &&
           library.bind(f.entryHardlink, "archive_entry_hardlink") &&
           library.bind(f.entrySymlink, "archive_entry_symlink") &&
           library.bind(f.entryFiletype, "archive_entry_filetype") &&
           library.bind(f.entryMode, "archive_entry_mode") && library.bind(f.entrySize, "archive_entry_size");
}

} // namespace

const ArchiveLibrary* ArchiveLibrary::get() {
    // Initialised once even when threads arrive together. A null result is kept too, so a failed
    // opening is not tried again.
    static const ArchiveLibrary* const opened =
        openForProcess<ArchiveLibrary>(archiveSoname, "archive library", bindAll);
    return opened;
}

} // namespace nokto
