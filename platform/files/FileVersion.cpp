/*
 * Builds a FileVersion from attributes the caller has already read; it makes no system call
 * itself.
 */
#include "platform/files/FileVersion.h"

#include <sys/stat.h>

namespace platform {

FileVersion FileVersion::ofAttributes(const struct stat& info)
{
    return FileVersion{info.st_dev, info.st_ino, qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                       qint64(info.st_mtim.tv_nsec)};
}

} // namespace platform
