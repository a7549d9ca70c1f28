#pragma once

#include <gio/gio.h>

namespace nokto {

// GIO's functions for putting a file in the desktop's Trash, opened when a copy is first moved there rather
// than at start (with the GObject, mount and SELinux libraries it brings).
struct GioLibrary {
    decltype(&::g_file_new_for_path) fileNewForPath = nullptr;
    decltype(&::g_file_trash) fileTrash = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;

    // The process's one copy, opened on the first call; null, with a log line, when the library or one of
    // these functions cannot be found.
    static const GioLibrary* get();
};

} // namespace nokto
