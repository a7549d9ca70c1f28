#include "backends/linux/GioLibrary.h"

#include "common/SharedLibrary.h"

namespace nokto {

namespace {

constexpr const char* gioSoname = "libgio-2.0.so.0";

// The GObject and GLib functions are found through GIO, which links both.
bool bindAll(SharedLibrary& library, GioLibrary& f) {
    return library.bind(f.fileNewForPath, "g_file_new_for_path") &&
           library.bind(f.fileTrash, "g_file_trash") && library.bind(f.errorFree, "g_error_free") &&
           library.bind(f.objectUnref, "g_object_unref");
}

} // namespace

const GioLibrary* GioLibrary::get() {
    static const GioLibrary* const opened =
        openForProcess<GioLibrary>(gioSoname, "desktop's file library", bindAll);
    return opened;
}

} // namespace nokto
