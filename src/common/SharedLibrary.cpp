#include "common/SharedLibrary.h"

#include <dlfcn.h>

namespace nokto {

namespace {

std::string lastLoaderError(const char* fallback) {
    const char* text = dlerror();
    return text ? std::string(text) : std::string(fallback);
}

} // namespace

SharedLibrary::SharedLibrary(const char* soname) {
    // Bound at once and kept to itself, so a missing function shows here and not in the middle of a task.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = lastLoaderError(soname);
}

SharedLibrary::~SharedLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

void* SharedLibrary::address(const char* name) {
    if (!m_handle)
        return nullptr;
    dlerror();
    void* found = dlsym(m_handle, name);
    if (!found)
        m_error = lastLoaderError(name);
    return found;
}

} // namespace nokto
