#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// What tells one version of a file from another without reading it. The
// modification time alone does not: it moves with the kernel's clock tick,
// so two writes within one tick leave the same time. Files written by a
// rename (AtomicFile) get a new inode with every version, and the size
// catches most writes in place.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    time_t seconds = 0;
    long nanoseconds = 0;
    off_t size = 0;

    static FileStamp of(const struct stat& st)
    {
        return FileStamp{true, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
    }
    bool operator==(const FileStamp&) const = default;
};

} // namespace platform
