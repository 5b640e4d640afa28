/*
 * Replaces an item by a ZIP archive of it: choose a free path, write the archive there, trash the
 * original, then point the file data at the archive. The original is not touched until the archive
 * has been reported as made, so an earlier failure leaves the file data on the original. An item
 * that already is a ZIP archive ends as a success with no run flag set.
 */
#include "model/actions/ArchiveAction.h"

#include "model/files/Array.h"
#include "model/files/FileData.h"
#include "model/files/String.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/files/NativePath.h"

#include <QFile>
#include <QUrl>

namespace {

// Types here follow the name first, so a file that only carries the name of
// a ZIP archive must also begin like one to be left alone.
bool isZipArchive(const ComVantorel_FerloAction::FilePtr& file)
{
    if (file->extension()->stringValue().compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0 ||
        !file->contentTypes()->strings().contains(QStringLiteral("public.archive")))
        return false;
    QFile archive(file->path());
    // A file that cannot be opened, or is shorter than four bytes, gives a head that matches
    // neither signature and so counts as no archive.
    const QByteArray head = archive.open(QIODevice::ReadOnly) ? archive.read(4) : QByteArray();
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

// The archive's path: "<name>.zip", or its first free variant.
QString archivePathFor(const ComVantorel_FerloAction::FilePtr& file, platform::Error* error)
{
    const QString wanted = file->name()->stringValue() + QStringLiteral(".zip");
    if (!platform::NativePath::checkNewName(wanted, error))
        return QString();
    const QString directory = file->directory()->stringValue();
    const QString name = pemmetThreadSafeManager().pemmetUniqueNameInDirectory(directory, wanted, error);
    return name.isEmpty() ? QString() : directory + QLatin1Char('/') + name;
}

} // namespace

bool ComVantorel_FerloArchiveAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    if (isZipArchive(file))
        return true;
    // Kept because file->path() names the archive once setURL() has run, and the event below needs
    // both paths.
    const QString original = file->path();
    platform::Error error;
    const QString archive = archivePathFor(file, &error);
    if (archive.isEmpty() || !pemmetThreadSafeManager().pemmetCreateArchiveOfPaths({original}, archive, true, &error)) {
        PemmetLog(QStringLiteral("Could not archive %1: %2").arg(original, error.description));
        file->setLastError(error);
        return reportFileError("Archive failed", "Failed to create archive for %@.", file, runDictionary);
    }
    // A failure here is only logged: the archive exists by now, so the action still succeeds and
    // both items stay.
    if (!pemmetThreadSafeManager().pemmetRecyclePath(original, &error))
        PemmetLog(QStringLiteral("Could not remove original file %1. (%2)").arg(original, error.description));
    file->setURL(QUrl::fromLocalFile(archive));
    file->setFerloAttributes(std::nullopt);
    reportFileEvent("File archived", "%@ archived as %@.", platform::Array{original, archive}, file);
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
