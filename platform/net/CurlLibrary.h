#pragma once

#include "platform/core/Error.h"

#include <curl/curl.h>

namespace platform {

// The part of libcurl that remote transfers use, opened the first time one
// needs it instead of when a program starts: libcurl brings two dozen
// libraries of its own (TLS, SSH, HTTP/2, Kerberos, LDAP), which every start
// of the worker would otherwise map and relocate although few runs upload.
//
// Opened once per process (thread-safe) and never closed; curl_global_init
// has run on it.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

    // The library; null when it cannot be opened or lacks a function, with
    // *error saying why.
    static const CurlLibrary* shared(Error* error);
};

} // namespace platform
