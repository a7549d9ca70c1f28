/*
 * Opens libcurl on demand and shares one table of its functions among the current holders. The
 * library handle and the table live in one object, and a weak reference remembers it without
 * keeping it open.
 */
#include "common/CurlLibrary.h"

#include "common/Log.h"
#include "common/SharedLibrary.h"

#include <mutex>

namespace nokto {

namespace {

// The library's ABI name has been the same since libcurl 7.16; the headers built against name the same.
constexpr const char* curlSoname = "libcurl.so.4";

// The open library with its functions; closing the library is this object's end.
struct OpenedCurl {
    SharedLibrary library{curlSoname};
    CurlLibrary functions;
};

bool bindAll(SharedLibrary& library, CurlLibrary& f) {
    return library.bind(f.globalInit, "curl_global_init") && library.bind(f.easyInit, "curl_easy_init") &&
           library.bind(f.easySetopt, "curl_easy_setopt") &&
           library.bind(f.easyPerform, "curl_easy_perform") &&
           library.bind(f.easyGetinfo, "curl_easy_getinfo") &&
           library.bind(f.easyStrerror, "curl_easy_strerror") &&
           library.bind(f.easyCleanup, "curl_easy_cleanup") &&
           library.bind(f.slistAppend, "curl_slist_append") &&
           library.bind(f.slistFreeAll, "curl_slist_free_all") && library.bind(f.url, "curl_url") &&
           library.bind(f.urlSet, "curl_url_set") && library.bind(f.urlGet, "curl_url_get") &&
           library.bind(f.urlCleanup, "curl_url_cleanup") && library.bind(f.free, "curl_free");
}

} // namespace

std::shared_ptr<const CurlLibrary> CurlLibrary::open() {
    static std::mutex lock;
    static std::weak_ptr<const CurlLibrary> current;
    std::lock_guard<std::mutex> guard(lock);
    // The look-up and the opening happen under one lock, so two threads cannot each open a copy.
    if (std::shared_ptr<const CurlLibrary> held = current.lock())
        return held;
    auto opened = std::make_shared<OpenedCurl>();
    // On failure the half-filled table is dropped with its library and `current` is not set, so
    // the next call tries again.
    if (!bindAll(opened->library, opened->functions)) {
        logLine("The network library could not be opened: " + opened->library.error());
        return nullptr;
    }
    // This pointer shows only the table but owns the whole OpenedCurl. Function pointers copied
    // out of it must not be used after the holder lets go.
    std::shared_ptr<const CurlLibrary> functions(opened, &opened->functions);
    current = functions;
    return functions;
}

} // namespace nokto
