#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Whole reads and writes on an open descriptor, retried after signals, for
// the small files the Trash and the operation journal keep.
class DescriptorIo {
public:
    // Everything from the descriptor's position to its end; fails (EFBIG)
    // beyond `limit` bytes, so that a file grown large is never taken in whole.
    static std::optional<QByteArray> readAll(int fd, qsizetype limit, const QString& displayPath, Error* error);
    // Writes all of `data`; false with errno set otherwise.
    static bool writeAll(int fd, const QByteArray& data);
    static bool writeAll(int fd, const char* data, qsizetype size);
};

} // namespace platform
