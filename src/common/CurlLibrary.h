#pragma once

#include <curl/curl.h>
#include <memory>

namespace nokto {

// libcurl's functions the update check, the downloads and the update address rule use. The library and
// the TLS, LDAP, SSH and Kerberos libraries it brings are opened on the first request or address read, not
// at start: most of the time the program runs no transfer at all.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
    decltype(&::curl_free) free = nullptr;

    // The library's functions for as long as a holder keeps them (from any thread); the library, and what
    // it brought in, is closed when the last holder lets go, so the program carries it only while an update
    // check reads an address. Null, with a log line, when the library or one of these functions is missing.
    static std::shared_ptr<const CurlLibrary> open();
};

} // namespace nokto
