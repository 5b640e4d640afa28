#include "pemmet/ThreadSafeManager.h"

#include "platform/files/ArchiveUnpacker.h"
#include "platform/files/NativePath.h"
#include "platform/files/ZipArchiveWriter.h"

#include <QFileInfo>

bool ComVantorel_PemmetThreadSafeManager::pemmetCreateArchiveOfPaths(const QStringList& paths,
                                                                     const QString& archivePath, bool verify,
                                                                     platform::Error* error) const
{
    if (!platform::NativePath::checkNewName(QFileInfo(archivePath).fileName(), error))
        return false;
    return platform::ZipArchiveWriter::createWhenComplete(paths, archivePath, verify, error);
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
