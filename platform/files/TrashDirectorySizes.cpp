#include "platform/files/TrashDirectorySizes.h"

#include "platform/core/AtomicFile.h"
#include "platform/files/LockFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

QString cachePath(const QString& trashPath)
{
    return QDir(trashPath).filePath(QLatin1String(TrashDirectorySizes::fileName));
}

bool existsInFiles(const QString& trashPath, const QByteArray& name)
{
    const QByteArray path = QFile::encodeName(QDir(trashPath).filePath(QStringLiteral("files"))) + '/' + name;
    return ::faccessat(AT_FDCWD, path.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

QByteArray TrashDirectorySizes::format(const QList<Entry>& entries)
{
    QByteArray data;
    for (const Entry& entry : entries)
        data += QByteArray::number(entry.size) + ' ' + QByteArray::number(entry.modificationTime) + ' '
                + entry.name.toPercentEncoding() + '\n';
    return data;
}

QList<TrashDirectorySizes::Entry> TrashDirectorySizes::parse(const QByteArray& data)
{
    QList<Entry> entries;
    for (const QByteArray& line : data.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        Entry entry;
        bool sizeOk = false;
        bool timeOk = false;
        entry.size = fields.at(0).toULongLong(&sizeOk);
        entry.modificationTime = fields.at(1).toLongLong(&timeOk);
        entry.name = QByteArray::fromPercentEncoding(fields.at(2));
        if (sizeOk && timeOk && !entry.name.isEmpty() && !entry.name.contains('/') && !entry.name.contains('\0'))
            entries.append(entry);
    }
    return entries;
}

std::optional<QList<TrashDirectorySizes::Entry>> TrashDirectorySizes::read(const QString& trashPath, Error* error)
{
    QFile file(cachePath(trashPath));
    if (!file.exists())
        return QList<Entry>();
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, Error{QStringLiteral("Trash"), 2,
                          QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString())});
        return std::nullopt;
    }
    const QByteArray data = file.read(maximumSize + 1);
    if (data.size() > maximumSize) {
        fail(error, Error{QStringLiteral("Trash"), 2,
                          QStringLiteral("%1 is larger than %2 bytes").arg(file.fileName()).arg(maximumSize)});
        return std::nullopt;
    }
    return parse(data);
}

bool TrashDirectorySizes::set(const QString& trashPath, const Entry& entry, Error* error)
{
    return rewrite(trashPath, entry.name, &entry, error);
}

bool TrashDirectorySizes::remove(const QString& trashPath, const QByteArray& name, Error* error)
{
    if (!QFile::exists(cachePath(trashPath)))
        return true;
    return rewrite(trashPath, name, nullptr, error);
}

bool TrashDirectorySizes::rewrite(const QString& trashPath, const QByteArray& replacedName, const Entry* added,
                                  Error* error)
{
    // Read, edit and write back as one step: two trashings at once (ours or
    // of two processes) would otherwise each write back the lines they read,
    // and the line the other one added would be lost.
    const LockFile lock = LockFile::lockPath(cachePath(trashPath), LockFile::Wait::Yes, error);
    if (!lock.isLocked())
        return false;
    Error readError;
    std::optional<QList<Entry>> entries = read(trashPath, &readError);
    if (!entries)
        entries = QList<Entry>(); // an unreadable cache is rebuilt from what we know
    QList<Entry> kept;
    for (const Entry& entry : *entries) {
        if (entry.name != replacedName && existsInFiles(trashPath, entry.name))
            kept.append(entry);
    }
    if (added)
        kept.append(*added);
    Error writeError;
    if (!AtomicFile::writeReplacingLink(cachePath(trashPath), format(kept), &writeError))
        return fail(error, Error{QStringLiteral("Trash"), 3, writeError.description});
    return true;
}

} // namespace platform
