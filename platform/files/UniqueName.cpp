#include "platform/files/UniqueName.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

qsizetype extensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1 || name.indexOf(QLatin1Char(' '), dot) >= 0)
        return name.size();
    return dot;
}

// Drops characters from the end of `stem` (whole characters, never half a
// surrogate pair) until stem + suffix fits in a file name.
QString fitted(QString stem, const QString& suffix)
{
    while (!stem.isEmpty() && NativePath::encode(stem + suffix).size() > NAME_MAX) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix;
}

bool isUsableBaseName(const QString& baseName)
{
    const QByteArray native = NativePath::encode(baseName);
    return NativePath::isSingleComponent(native) && native.size() <= NAME_MAX;
}

FileDescriptor openFolder(const QString& directory, const QString& baseName, Error* error)
{
    if (!isUsableBaseName(baseName)) {
        fail(error, posixError(EINVAL, QStringLiteral("\"%1\" cannot be used as a file name").arg(baseName)));
        return {};
    }
    return DirectoryEntries::openDirectory(AT_FDCWD, NativePath::encode(directory), directory, error);
}

Error exhausted(const QString& directory, const QString& baseName)
{
    return posixError(EEXIST, QStringLiteral("No free name for %1 in %2").arg(baseName, directory));
}

} // namespace

QString UniqueName::candidate(const QString& baseName, int number)
{
    if (number <= 1)
        return baseName;
    const qsizetype dot = extensionStart(baseName);
    return fitted(baseName.left(dot), QLatin1Char(' ') + QString::number(number) + baseName.mid(dot));
}

QString UniqueName::inDirectory(const QString& directory, const QString& baseName, Error* error)
{
    const FileDescriptor dir = openFolder(directory, baseName, error);
    if (!dir.isValid())
        return {};
    for (int number = 1; number <= maxNumber; ++number) {
        const QString name = candidate(baseName, number);
        struct stat info;
        if (::fstatat(dir.get(), NativePath::encode(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno == ENOENT)
            return name;
        fail(error, posixError(errno, QStringLiteral("Could not check %1 in %2").arg(name, directory)));
        return {};
    }
    fail(error, exhausted(directory, baseName));
    return {};
}

QString UniqueName::createDirectory(const QString& directory, const QString& baseName, Error* error, unsigned mode)
{
    const FileDescriptor dir = openFolder(directory, baseName, error);
    if (!dir.isValid())
        return {};
    for (int number = 1; number <= maxNumber; ++number) {
        const QString name = candidate(baseName, number);
        if (::mkdirat(dir.get(), NativePath::encode(name).constData(), mode) == 0)
            return NativePath::decode(NativePath::join(NativePath::encode(directory), NativePath::encode(name)));
        if (errno != EEXIST) {
            fail(error, posixError(errno, QStringLiteral("Could not create the folder %1 in %2").arg(name, directory)));
            return {};
        }
    }
    fail(error, exhausted(directory, baseName));
    return {};
}

} // namespace platform
