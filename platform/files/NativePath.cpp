#include "platform/files/NativePath.h"

#include "platform/core/AsciiText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

QByteArray withoutTrailingSlashes(const QByteArray& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    return path.left(end);
}

bool isAscii(const QByteArray& path)
{
    return std::all_of(path.cbegin(), path.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

} // namespace

QByteArray NativePath::encode(const QString& path)
{
    // Most paths are ASCII, which UTF-8 keeps byte for byte: narrowed in one
    // pass into the one buffer they need, at a fraction of the general
    // conversion's cost.
    if (path.isEmpty())
        return QFile::encodeName(path);
    QByteArray bytes(path.size(), Qt::Uninitialized);
    if (AsciiText::narrowLeading(path.constData(), path.size(), bytes.data()) == path.size())
        return bytes;
    return QFile::encodeName(path);
}

QString NativePath::decode(const QByteArray& path)
{
    return !path.isEmpty() && isAscii(path) ? QString::fromLatin1(path) : QFile::decodeName(path);
}

bool NativePath::isRepresentable(const QByteArray& path)
{
    // ASCII comes back from the round trip as it went in; a walk asks this
    // of every name, and most names are ASCII.
    return isAscii(path) || encode(decode(path)) == path;
}

QByteArray NativePath::join(const QByteArray& directory, const QByteArray& name)
{
    if (directory.isEmpty())
        return name;
    if (directory.endsWith('/'))
        return directory + name;
    return directory + '/' + name;
}

QByteArray NativePath::parent(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return withoutTrailingSlashes(trimmed.left(slash));
}

QByteArray NativePath::lastComponent(const QByteArray& path)
{
    const QByteArray trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/")
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

bool NativePath::isSingleComponent(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool NativePath::checkNewName(const QString& name, Error* error)
{
    const QByteArray encoded = encode(name);
    if (!isSingleComponent(encoded))
        return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), EINVAL,
                                 QStringLiteral("\"%1\" cannot be the name of an item.").arg(name)});
    if (encoded.size() > maximumNameBytes)
        return fail(error, Error{QStringLiteral("NSPOSIXErrorDomain"), ENAMETOOLONG,
                                 QStringLiteral("The name \"%1\" is longer than %2 bytes.").arg(name).arg(maximumNameBytes)});
    return true;
}

} // namespace platform
