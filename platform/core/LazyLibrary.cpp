#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

namespace platform {

LazyLibrary::LazyLibrary(const char* soname) : soname_(QString::fromLatin1(soname))
{
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        problem_ = QStringLiteral("The library %1 cannot be loaded: %2")
                       .arg(soname_, QString::fromLocal8Bit(why ? why : "unknown reason"));
    }
}

void* LazyLibrary::symbol(const char* name)
{
    if (!handle_)
        return nullptr;
    void* found = ::dlsym(handle_, name);
    if (!found && problem_.isEmpty())
        problem_ = QStringLiteral("The library %1 has no %2").arg(soname_, QLatin1String(name));
    return found;
}

} // namespace platform
