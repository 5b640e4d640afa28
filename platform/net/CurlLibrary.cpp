#include "platform/net/CurlLibrary.h"

#include "platform/net/RemoteUrl.h"

#include <QString>

#include <dlfcn.h>

namespace platform {

namespace {

// The library's soname: the ABI that curl.h describes.
constexpr const char* libraryName = "libcurl.so.4";

struct Loaded {
    CurlLibrary library;
    QString problem; // empty when the library is usable
};

template <typename Function>
bool resolve(void* handle, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(::dlsym(handle, name));
    return *function != nullptr;
}

Loaded load()
{
    Loaded loaded;
    void* handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        loaded.problem = QStringLiteral("The transfer library %1 cannot be loaded: %2")
                             .arg(QLatin1String(libraryName), QString::fromLocal8Bit(why ? why : "unknown reason"));
        return loaded;
    }
    CurlLibrary& l = loaded.library;
    decltype(&curl_global_init) globalInit = nullptr;
    const bool complete = resolve(handle, "curl_global_init", &globalInit)
        && resolve(handle, "curl_easy_init", &l.easyInit) && resolve(handle, "curl_easy_setopt", &l.easySetopt)
        && resolve(handle, "curl_easy_perform", &l.easyPerform) && resolve(handle, "curl_easy_getinfo", &l.easyGetinfo)
        && resolve(handle, "curl_easy_strerror", &l.easyStrerror)
        && resolve(handle, "curl_easy_cleanup", &l.easyCleanup)
        && resolve(handle, "curl_slist_append", &l.slistAppend)
        && resolve(handle, "curl_slist_free_all", &l.slistFreeAll);
    if (!complete) {
        loaded.problem = QStringLiteral("The transfer library %1 lacks a function it should have")
                             .arg(QLatin1String(libraryName));
        return loaded;
    }
    globalInit(CURL_GLOBAL_DEFAULT);
    return loaded;
}

} // namespace

const CurlLibrary* CurlLibrary::shared(Error* error)
{
    // A function-local static: opened by the first caller, the others wait.
    static const Loaded loaded = load();
    if (!loaded.problem.isEmpty()) {
        fail(error, {remoteFileErrorDomain, remoteNoLibraryCode, loaded.problem});
        return nullptr;
    }
    return &loaded.library;
}

} // namespace platform
