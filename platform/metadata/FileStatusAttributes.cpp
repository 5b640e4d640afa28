#include "platform/metadata/FileStatusAttributes.h"

#include "platform/files/FileTimes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

const QStringList& FileStatusAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemFSName"),
        QStringLiteral("kMDItemDisplayName"),
        QStringLiteral("kMDItemPath"),
        QStringLiteral("kMDItemFSSize"),
        QStringLiteral("kMDItemLogicalSize"),
        QStringLiteral("kMDItemPhysicalSize"),
        QStringLiteral("kMDItemFSCreationDate"),
        QStringLiteral("kMDItemContentCreationDate"),
        QStringLiteral("kMDItemFSContentChangeDate"),
        QStringLiteral("kMDItemContentModificationDate"),
        QStringLiteral("kMDItemAttributeChangeDate"),
        QStringLiteral("kMDItemLastUsedDate"),
        QStringLiteral("kMDItemFSOwnerUserID"),
        QStringLiteral("kMDItemFSOwnerGroupID"),
        QStringLiteral("kMDItemFSInvisible"),
        QStringLiteral("kMDItemFSIsExtensionHidden"),
    };
    return names;
}

bool FileStatusAttributes::read(const QString& path, Dictionary* values, Error* error)
{
    struct statx info {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &info) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(path)));

    // An absolute path needs no look at the working folder.
    const QString absolutePath = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path
                                                                                    : QFileInfo(path).absoluteFilePath());
    const QString name = absolutePath.mid(absolutePath.lastIndexOf(QLatin1Char('/')) + 1);
    values->setValue(QStringLiteral("kMDItemFSName"), name);
    values->setValue(QStringLiteral("kMDItemDisplayName"), name);
    values->setValue(QStringLiteral("kMDItemPath"), absolutePath);
    if (!S_ISDIR(info.stx_mode)) {
        values->setValue(QStringLiteral("kMDItemFSSize"), qint64(info.stx_size));
        values->setValue(QStringLiteral("kMDItemLogicalSize"), qint64(info.stx_size));
        values->setValue(QStringLiteral("kMDItemPhysicalSize"), qint64(info.stx_blocks) * 512);
    }
    if (const std::optional<Date> created = FileTimes::creationDate(info)) {
        values->setValue(QStringLiteral("kMDItemFSCreationDate"), *created);
        values->setValue(QStringLiteral("kMDItemContentCreationDate"), *created);
    }
    values->setValue(QStringLiteral("kMDItemFSContentChangeDate"), FileTimes::dateOf(info.stx_mtime));
    values->setValue(QStringLiteral("kMDItemContentModificationDate"), FileTimes::dateOf(info.stx_mtime));
    values->setValue(QStringLiteral("kMDItemAttributeChangeDate"), FileTimes::dateOf(info.stx_ctime));
    values->setValue(QStringLiteral("kMDItemLastUsedDate"), FileTimes::dateOf(info.stx_atime));
    values->setValue(QStringLiteral("kMDItemFSOwnerUserID"), qint64(info.stx_uid));
    values->setValue(QStringLiteral("kMDItemFSOwnerGroupID"), qint64(info.stx_gid));
    values->setValue(QStringLiteral("kMDItemFSInvisible"), name.startsWith(QLatin1Char('.')));
    values->setValue(QStringLiteral("kMDItemFSIsExtensionHidden"), false);
    return true;
}

} // namespace platform
