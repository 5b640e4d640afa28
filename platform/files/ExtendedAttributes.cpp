#include "platform/files/ExtendedAttributes.h"

#include "platform/files/NativePath.h"

#include <sys/xattr.h>

#include <cerrno>

namespace platform {

namespace {

constexpr QLatin1StringView posixDomain("NSPOSIXErrorDomain");

// One item addressed by descriptor or by path, with or without following a
// final symbolic link; every call below goes through it.
struct Target {
    int fd = -1;
    QByteArray path;
    bool follow = true;
    QString givenDisplay; // a descriptor's name in messages

    // The item as messages name it; made only for a message.
    QString display() const { return fd >= 0 ? givenDisplay : NativePath::decode(path); }

    ssize_t get(const char* name, void* buffer, size_t size) const
    {
        if (fd >= 0)
            return ::fgetxattr(fd, name, buffer, size);
        return follow ? ::getxattr(path.constData(), name, buffer, size)
                      : ::lgetxattr(path.constData(), name, buffer, size);
    }
    int set(const char* name, const void* value, size_t size) const
    {
        if (fd >= 0)
            return ::fsetxattr(fd, name, value, size, 0);
        return follow ? ::setxattr(path.constData(), name, value, size, 0)
                      : ::lsetxattr(path.constData(), name, value, size, 0);
    }
    int remove(const char* name) const
    {
        if (fd >= 0)
            return ::fremovexattr(fd, name);
        return follow ? ::removexattr(path.constData(), name) : ::lremovexattr(path.constData(), name);
    }
    ssize_t list(char* buffer, size_t size) const
    {
        if (fd >= 0)
            return ::flistxattr(fd, buffer, size);
        return follow ? ::listxattr(path.constData(), buffer, size) : ::llistxattr(path.constData(), buffer, size);
    }
};

Target pathTarget(const QByteArray& path, ExtendedAttributes::Symlinks symlinks)
{
    return Target{-1, path, symlinks == ExtendedAttributes::Symlinks::Follow, QString()};
}

Target fdTarget(int fd, const QString& display) { return Target{fd, {}, true, display}; }

Error attributeError(int err, const QString& verb, const QByteArray& name, const Target& target)
{
    const QString attribute = QString::fromUtf8(name);
    switch (err) {
    case ENODATA:
        return Error{posixDomain, err,
                     QStringLiteral("The extended attribute %1 does not exist on %2").arg(attribute, target.display())};
    case ENOTSUP:
        return Error{posixDomain, err,
                     QStringLiteral("The file system of %1 does not support extended attributes")
                         .arg(target.display())};
    case EPERM:
        if (name.startsWith("user."))
            return Error{posixDomain, err,
                         QStringLiteral("%1 cannot carry the extended attribute %2 (user attributes are only "
                                        "allowed on regular files and folders)")
                             .arg(target.display(), attribute)};
        break;
    default:
        break;
    }
    return posixError(err, QStringLiteral("Could not %1 the extended attribute %2 of %3")
                               .arg(verb, attribute, target.display()));
}

// What a missing attribute reads as.
enum class Missing { IsError, IsEmpty };

// Reads a value of up to a kilobyte (tags, comments, addresses) in one call;
// a longer one with a size probe first, probed again a few times when it
// grows between the probe and the read (ERANGE).
std::optional<QByteArray> readBounded(const Target& target, const QByteArray& name, qsizetype maxSize,
                                      Error* error, Missing missing = Missing::IsError)
{
    char small[1024];
    const ssize_t got = target.get(name.constData(), small, sizeof small);
    if (got >= 0 && got <= maxSize)
        return QByteArray(small, qsizetype(got));
    if (got < 0 && missing == Missing::IsEmpty && (errno == ENODATA || errno == ENOTSUP))
        return QByteArray();
    if (got < 0 && errno != ERANGE) {
        fail(error, attributeError(errno, QStringLiteral("read"), name, target));
        return std::nullopt;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = target.get(name.constData(), nullptr, 0);
        if (size < 0) {
            fail(error, attributeError(errno, QStringLiteral("read"), name, target));
            return std::nullopt;
        }
        if (size > maxSize) {
            fail(error, Error{posixDomain, E2BIG,
                              QStringLiteral("The extended attribute %1 of %2 is larger than %3 bytes")
                                  .arg(QString::fromUtf8(name), target.display())
                                  .arg(maxSize)});
            return std::nullopt;
        }
        QByteArray buffer(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = target.get(name.constData(), buffer.data(), size_t(buffer.size()));
        if (read >= 0) {
            buffer.truncate(read);
            return buffer;
        }
        if (errno != ERANGE) {
            fail(error, attributeError(errno, QStringLiteral("read"), name, target));
            return std::nullopt;
        }
    }
    fail(error, attributeError(ERANGE, QStringLiteral("read"), name, target));
    return std::nullopt;
}

QList<QByteArray> splitNames(const char* listed, qsizetype size)
{
    QList<QByteArray> names;
    for (qsizetype at = 0; at < size;) {
        const qsizetype length = qsizetype(qstrnlen(listed + at, size_t(size - at)));
        if (length > 0)
            names.append(QByteArray(listed + at, length));
        at += length + 1;
    }
    return names;
}

// Lists up to a kilobyte of names (most items have a few, or none) in one
// call; a longer list with a size probe first, probed again a few times when
// it grows between the probe and the read (ERANGE).
std::optional<QList<QByteArray>> listNames(const Target& target, Error* error)
{
    char small[1024];
    const ssize_t got = target.list(small, sizeof small);
    if (got >= 0)
        return splitNames(small, qsizetype(got));
    for (int attempt = 0; errno == ERANGE && attempt < 4; ++attempt) {
        const ssize_t size = target.list(nullptr, 0);
        if (size < 0)
            break;
        QByteArray buffer(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = target.list(buffer.data(), size_t(buffer.size()));
        if (read >= 0)
            return splitNames(buffer.constData(), qsizetype(read));
    }
    const int err = errno;
    fail(error, err == ENOTSUP ? attributeError(err, {}, {}, target)
                               : posixError(err, QStringLiteral("Could not list the extended attributes of %1")
                                                     .arg(target.display())));
    return std::nullopt;
}

bool write(const Target& target, const QByteArray& name, const QByteArray& value, Error* error)
{
    if (target.set(name.constData(), value.constData(), size_t(value.size())) == 0)
        return true;
    return fail(error, attributeError(errno, QStringLiteral("set"), name, target));
}

bool erase(const Target& target, const QByteArray& name, Error* error)
{
    if (target.remove(name.constData()) == 0)
        return true;
    return fail(error, attributeError(errno, QStringLiteral("remove"), name, target));
}

} // namespace

std::optional<QByteArray> ExtendedAttributes::value(const QString& path, const QByteArray& name, Error* error,
                                                    Symlinks symlinks, qsizetype maxSize)
{
    return nativeValue(NativePath::encode(path), name, error, symlinks, maxSize);
}

std::optional<QByteArray> ExtendedAttributes::valueOrEmpty(const QString& path, const QByteArray& name, Error* error,
                                                           Symlinks symlinks, qsizetype maxSize)
{
    return readBounded(pathTarget(NativePath::encode(path), symlinks), name, maxSize, error, Missing::IsEmpty);
}

bool ExtendedAttributes::setValue(const QString& path, const QByteArray& name, const QByteArray& value,
                                  Error* error, Symlinks symlinks)
{
    return nativeSetValue(NativePath::encode(path), name, value, error, symlinks);
}

bool ExtendedAttributes::remove(const QString& path, const QByteArray& name, Error* error, Symlinks symlinks)
{
    return erase(pathTarget(NativePath::encode(path), symlinks), name, error);
}

std::optional<QList<QByteArray>> ExtendedAttributes::names(const QString& path, Error* error, Symlinks symlinks)
{
    return nativeNames(NativePath::encode(path), error, symlinks);
}

std::optional<QByteArray> ExtendedAttributes::nativeValue(const QByteArray& path, const QByteArray& name,
                                                          Error* error, Symlinks symlinks, qsizetype maxSize)
{
    return readBounded(pathTarget(path, symlinks), name, maxSize, error);
}

bool ExtendedAttributes::nativeSetValue(const QByteArray& path, const QByteArray& name, const QByteArray& value,
                                        Error* error, Symlinks symlinks)
{
    return write(pathTarget(path, symlinks), name, value, error);
}

std::optional<QList<QByteArray>> ExtendedAttributes::nativeNames(const QByteArray& path, Error* error,
                                                                 Symlinks symlinks)
{
    return listNames(pathTarget(path, symlinks), error);
}

std::optional<QByteArray> ExtendedAttributes::value(int fd, const QByteArray& name, const QString& displayPath,
                                                    Error* error, qsizetype maxSize)
{
    return readBounded(fdTarget(fd, displayPath), name, maxSize, error);
}

bool ExtendedAttributes::setValue(int fd, const QByteArray& name, const QByteArray& value,
                                  const QString& displayPath, Error* error)
{
    return write(fdTarget(fd, displayPath), name, value, error);
}

std::optional<QList<QByteArray>> ExtendedAttributes::names(int fd, const QString& displayPath, Error* error)
{
    return listNames(fdTarget(fd, displayPath), error);
}

bool ExtendedAttributes::isMissing(const Error& error)
{
    return error.domain == posixDomain && error.code == ENODATA;
}

bool ExtendedAttributes::isUnsupported(const Error& error)
{
    return error.domain == posixDomain && error.code == ENOTSUP;
}

} // namespace platform
