#include "platform/net/CurlLibrary.h"

#include "platform/core/LazyLibrary.h"
#include "platform/net/RemoteUrl.h"

namespace platform {

namespace {

struct Loaded {
    LazyLibrary library{"libcurl.so.4"};
    CurlLibrary functions;
    bool complete = false;

    Loaded()
    {
        decltype(&curl_global_init) globalInit = nullptr;
        CurlLibrary& f = functions;
        complete = library.resolve("curl_global_init", &globalInit) && library.resolve("curl_easy_init", &f.easyInit)
            && library.resolve("curl_easy_setopt", &f.easySetopt) && library.resolve("curl_easy_perform", &f.easyPerform)
            && library.resolve("curl_easy_getinfo", &f.easyGetinfo)
            && library.resolve("curl_easy_strerror", &f.easyStrerror)
            && library.resolve("curl_easy_cleanup", &f.easyCleanup)
            && library.resolve("curl_slist_append", &f.slistAppend)
            && library.resolve("curl_slist_free_all", &f.slistFreeAll);
        if (complete)
            globalInit(CURL_GLOBAL_DEFAULT);
    }
};

} // namespace

const CurlLibrary* CurlLibrary::shared(Error* error)
{
    // Opened by the first caller; the others wait for it.
    static const Loaded loaded;
    if (!loaded.complete) {
        fail(error, {remoteFileErrorDomain, remoteNoLibraryCode, loaded.library.problem()});
        return nullptr;
    }
    return &loaded.functions;
}

} // namespace platform
