#include "common/CurlLibrary.h"

#include "common/Log.h"
#include "common/SharedLibrary.h"

namespace nokto {

namespace {

// The library's ABI name has been the same since libcurl 7.16; the headers built against name the same.
constexpr const char* curlSoname = "libcurl.so.4";

const CurlLibrary* openCurl() {
    static SharedLibrary library(curlSoname);
    static CurlLibrary functions;
    const bool complete =
        library.bind(functions.globalInit, "curl_global_init") &&
        library.bind(functions.easyInit, "curl_easy_init") &&
        library.bind(functions.easySetopt, "curl_easy_setopt") &&
        library.bind(functions.easyPerform, "curl_easy_perform") &&
        library.bind(functions.easyGetinfo, "curl_easy_getinfo") &&
        library.bind(functions.easyStrerror, "curl_easy_strerror") &&
        library.bind(functions.easyCleanup, "curl_easy_cleanup") &&
        library.bind(functions.slistAppend, "curl_slist_append") &&
        library.bind(functions.slistFreeAll, "curl_slist_free_all") &&
        library.bind(functions.url, "curl_url") && library.bind(functions.urlSet, "curl_url_set") &&
        library.bind(functions.urlGet, "curl_url_get") &&
        library.bind(functions.urlCleanup, "curl_url_cleanup") && library.bind(functions.free, "curl_free");
    if (!complete) {
        logLine("The network library could not be opened: " + library.error());
        return nullptr;
    }
    return &functions;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    static const CurlLibrary* const opened = openCurl();
    return opened;
}

} // namespace nokto
