#pragma once

#include <QtGlobal>

#include <sys/types.h>

struct stat;

namespace platform {

// What tells one version of a file's content from another without reading
// it: the device and inode (which file) with its size and modification time
// to the nanosecond (which content). A rename, tag or comment leaves the
// version as it is; writing the file, or putting another file in its place,
// makes a new one.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modificationSeconds = 0;
    qint64 modificationNanoseconds = 0;

    bool operator==(const FileVersion&) const = default;

    static FileVersion ofAttributes(const struct stat& info);
};

} // namespace platform
