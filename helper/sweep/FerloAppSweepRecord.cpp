/*
 * Keeps the list of swept items for one sweep folder in a property list file whose name is derived
 * from that folder's path. Changes are made in memory and reach the disk only through write, which
 * replaces the whole list, so a caller that wants to extend an existing record reads it first.
 * Reading checks that the file names the same sweep folder before it takes over any item.
 */
#include "helper/sweep/FerloAppSweepRecord.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Value.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>

namespace {

// 16 * 1024 * 1024 is 16777216 bytes, the limit handed to the file read.
constexpr qint64 maxRecordBytes = 16 * 1024 * 1024;

} // namespace

// Cleaning makes /t/S/ and /t/S the same folder, both for the file name and for the comparison in
// read.
FerloAppSweepRecord::FerloAppSweepRecord(QString recordFolder, QString sweepFolder)
    : recordFolder_(std::move(recordFolder)), sweepFolder_(QDir::cleanPath(sweepFolder))
{
}

QString FerloAppSweepRecord::recordPath() const
{
    // The digest has 64 hex digits and the first 32 are kept, so the name has a fixed length and
    // holds no slash, whatever the folder is called.
    const QByteArray digest = QCryptographicHash::hash(sweepFolder_.toUtf8(), QCryptographicHash::Sha256).toHex();
    return recordFolder_ + QLatin1Char('/') + QString::fromLatin1(digest.left(32)) + QStringLiteral(".plist");
}

bool FerloAppSweepRecord::read(platform::Error* error)
{
    // Cleared first, so a failed read leaves an empty list and not the items of an earlier one.
    items_.clear();
    QByteArray data;
    if (!platform::AtomicFile::read(recordPath(), maxRecordBytes, &data, error))
        return false;
    const platform::Value root = platform::PropertyList::read(data, error);
    const platform::Dictionary dictionary = root.toDictionary();
    // The stored folder must match too, as the file name alone does not prove whose record it is.
    // The error set here replaces the one from the parser.
    if (!root.isDictionary() || dictionary.value(QStringLiteral("sweep folder")).toString() != sweepFolder_) {
        if (error)
            *error = platform::Error{QStringLiteral("Ferlo"), EINVAL,
                                     QStringLiteral("The sweep record %1 is not one of %2.").arg(recordPath(), sweepFolder_)};
        return false;
    }
    for (const platform::Value& value : dictionary.value(QStringLiteral("items")).toArray()) {
        const platform::Dictionary entry = value.toDictionary();
        const QString path = entry.value(QStringLiteral("path")).toString();
        if (path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path && path != QLatin1String("/"))
            items_.append({path, quint64(entry.value(QStringLiteral("type")).toInteger())});
    }
    return true;
}

bool FerloAppSweepRecord::write(platform::Error* error) const
{
    // An empty list leaves no file, so a later read fails instead of finding a record without
    // items.
    if (items_.isEmpty())
        return remove(error);
    platform::Array items;
    for (const Item& item : items_)
        items.append(platform::Dictionary{{QStringLiteral("path"), item.path},
                                          {QStringLiteral("type"), qint64(item.type)}});
    const platform::Dictionary root{{QStringLiteral("sweep folder"), sweepFolder_}, {QStringLiteral("items"), items}};
    const QByteArray data = platform::PropertyList::write(root, platform::PropertyListFormat::Xml, error);
    if (data.isEmpty())
        return false;
    if (!QDir().mkpath(recordFolder_)) {
        if (error)
            *error = platform::Error{QStringLiteral("Ferlo"), EIO,
                                     QStringLiteral("Could not create the folder %1.").arg(recordFolder_)};
        return false;
    }
    return platform::AtomicFile::write(recordPath(), data, error);
}

bool FerloAppSweepRecord::remove(platform::Error* error) const
{
    QFile file(recordPath());
    // A file that does not exist counts as removed, so calling this twice is harmless.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = platform::Error{QStringLiteral("Ferlo"), EIO, file.errorString()};
    return false;
}
