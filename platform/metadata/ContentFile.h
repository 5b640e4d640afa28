#pragma once

#include "platform/core/Error.h"
#include "platform/files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// A regular file opened to look at what it holds, the way every metadata
// reader here opens one:
// - never through a symbolic link, and never a FIFO, socket or device (they
//   are refused without blocking), so a look cannot hang or be led elsewhere;
// - without updating the file's access time where the kernel allows it
//   (O_NOATIME: our own files, or with privilege). The access time is the
//   "last used" date that rules compare, and a look at a file's type or tags
//   is no use of it; files of other owners fall back to a plain open.
// The size is the one fstat gave at opening; readers never trust it to
// allocate more than they read.
class ContentFile {
public:
    // The file at `path`, or nothing with *error (the POSIX error of the
    // open, or EINVAL for an item that is not a regular file).
    static std::optional<ContentFile> open(const QString& path, Error* error);

    int descriptor() const { return fd_.get(); }
    qint64 size() const { return size_; }
    const QString& path() const { return path_; }

    // Up to `count` bytes from `offset` into `buffer` (pread, so the shared
    // file offset is left alone); fewer only at the end of the file. -1 when
    // reading fails.
    qint64 readAt(qint64 offset, char* buffer, qint64 count) const;

    // The whole file as it was when opened, when it held at most `maxBytes`
    // bytes; a larger one is refused (EFBIG).
    std::optional<QByteArray> readAll(qint64 maxBytes, Error* error) const;

private:
    ContentFile(FileDescriptor fd, qint64 size, QString path)
        : fd_(std::move(fd)), size_(size), path_(std::move(path))
    {
    }

    FileDescriptor fd_;
    qint64 size_ = 0;
    QString path_;
};

} // namespace platform
