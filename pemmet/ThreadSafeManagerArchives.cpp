#include "pemmet/ThreadSafeManager.h"

#include "platform/files/ArchiveUnpacker.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/ZipArchiveWriter.h"

#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

bool ComVantorel_PemmetThreadSafeManager::pemmetCreateArchiveOfPaths(const QStringList& paths,
                                                                     const QString& archivePath, bool verify,
                                                                     platform::Error* error) const
{
    const QFileInfo target(archivePath);
    if (!platform::NativePath::checkNewName(target.fileName(), error))
        return false;
    // Hidden until complete, so that nobody takes a half-written archive for a finished one.
    const QString hidden = target.absolutePath() + QStringLiteral("/.ferlo-archive-") +
                           QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".zip");
    platform::ZipArchiveWriter::Contents contents;
    bool done = platform::ZipArchiveWriter::create(paths, hidden, &contents, error);
    if (done && verify)
        done = platform::ZipArchiveWriter::verify(hidden, contents, error);
    if (done)
        done = platform::SafeRename::rename(hidden, archivePath, error);
    if (!done)
        ::unlink(platform::NativePath::encode(hidden).constData());
    return done;
}

bool ComVantorel_PemmetThreadSafeManager::pemmetUnpackArchiveAtPath(const QString& path, const QString& directory,
                                                                    QString* unarchivedPath, platform::Error* error,
                                                                    QStringList* inputFiles) const
{
    const QStringList parts = platform::ArchiveUnpacker::partsOfArchive(path);
    platform::Error failure;
    const platform::ArchiveUnpacker::Limits limits = platform::ArchiveUnpacker::limitsForDirectory(directory, &failure);
    if (failure.isSet())
        return platform::fail(error, failure);
    const QString unpacked = platform::ArchiveUnpacker::unpack(parts, directory, limits, error);
    if (unpacked.isEmpty())
        return false;
    if (unarchivedPath)
        *unarchivedPath = unpacked;
    if (inputFiles)
        *inputFiles = parts;
    return true;
}
