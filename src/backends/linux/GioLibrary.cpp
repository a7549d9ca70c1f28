#include "backends/linux/GioLibrary.h"

#include "common/Log.h"
#include "common/SharedLibrary.h"

namespace nokto {

namespace {

constexpr const char* gioSoname = "libgio-2.0.so.0";

const GioLibrary* openGio() {
    static SharedLibrary library(gioSoname);
    static GioLibrary functions;
    // The GObject and GLib functions are found through GIO, which links both.
    const bool complete = library.bind(functions.fileNewForPath, "g_file_new_for_path") &&
                          library.bind(functions.fileTrash, "g_file_trash") &&
                          library.bind(functions.errorFree, "g_error_free") &&
                          library.bind(functions.objectUnref, "g_object_unref");
    if (!complete) {
        logLine("The desktop's file library could not be opened: " + library.error());
        return nullptr;
    }
    return &functions;
}

} // namespace

const GioLibrary* GioLibrary::get() {
    static const GioLibrary* const opened = openGio();
    return opened;
}

} // namespace nokto
