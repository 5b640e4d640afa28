#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// Extended attributes of files and folders. The attributes the system keeps
// live in the "user." namespace; the calls take any name and leave the
// decision to the kernel (which, for instance, refuses "user." attributes on
// symbolic links, and "security." ones to most callers).
//
// Failures are POSIX errors (domain "NSPOSIXErrorDomain", code = errno) with a
// sentence that names the attribute and the item. Two cases are common enough
// to test for: a missing attribute (ENODATA, isMissing) and a file system
// without extended attributes (ENOTSUP, isUnsupported).
class ExtendedAttributes {
public:
    // Whether a symbolic link at the path is followed or the link itself is meant.
    enum class Symlinks { Follow, DoNotFollow };

    // The largest value a read accepts unless told otherwise: the kernel's own
    // limit for one attribute value.
    static constexpr qsizetype defaultMaxSize = 64 * 1024;

    // The value of attribute `name`, or nothing with *error set. A value larger
    // than `maxSize` is not read (E2BIG), so hostile files cannot make us
    // allocate without bound.
    static std::optional<QByteArray> value(const QString& path, const QByteArray& name, Error* error,
                                           Symlinks symlinks = Symlinks::Follow,
                                           qsizetype maxSize = defaultMaxSize);
    // The same, with an empty value where the item has no such attribute or
    // its file system keeps none: what most readers want, without the cost
    // of an error for the common case.
    static std::optional<QByteArray> valueOrEmpty(const QString& path, const QByteArray& name, Error* error,
                                                  Symlinks symlinks = Symlinks::Follow,
                                                  qsizetype maxSize = defaultMaxSize);
    static bool setValue(const QString& path, const QByteArray& name, const QByteArray& value, Error* error,
                         Symlinks symlinks = Symlinks::Follow);
    static bool remove(const QString& path, const QByteArray& name, Error* error,
                       Symlinks symlinks = Symlinks::Follow);
    // Every attribute name the caller may see on the item, in the kernel's order.
    static std::optional<QList<QByteArray>> names(const QString& path, Error* error,
                                                  Symlinks symlinks = Symlinks::Follow);

    // The same on a native (byte) path, for names that a QString cannot hold.
    static std::optional<QByteArray> nativeValue(const QByteArray& path, const QByteArray& name, Error* error,
                                                 Symlinks symlinks, qsizetype maxSize = defaultMaxSize);
    static bool nativeSetValue(const QByteArray& path, const QByteArray& name, const QByteArray& value,
                               Error* error, Symlinks symlinks);
    static std::optional<QList<QByteArray>> nativeNames(const QByteArray& path, Error* error, Symlinks symlinks);

    // The same on an open descriptor (a regular file or a directory);
    // `displayPath` only names the item in error messages.
    static std::optional<QByteArray> value(int fd, const QByteArray& name, const QString& displayPath,
                                           Error* error, qsizetype maxSize = defaultMaxSize);
    static bool setValue(int fd, const QByteArray& name, const QByteArray& value, const QString& displayPath,
                         Error* error);
    static std::optional<QList<QByteArray>> names(int fd, const QString& displayPath, Error* error);

    // The attribute does not exist on the item.
    static bool isMissing(const Error& error);
    // The item's file system keeps no extended attributes.
    static bool isUnsupported(const Error& error);
};

} // namespace platform
