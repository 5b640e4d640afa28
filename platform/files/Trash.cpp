#include "platform/files/Trash.h"

#include "platform/core/Clock.h"
#include "platform/files/DiskUsage.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TrashDirectorySizes.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A rename that loses the race for a name it was promised is retried with the
// next one; this many times at most.
constexpr int maximumRenameAttempts = 64;

Error trashError(long long code, const QString& description)
{
    return Error{QStringLiteral("Trash"), code, description};
}

// File systems of the kernel's own making, where no one trashes anything and
// whose top directories are not worth a look.
bool isPseudoFilesystem(const QString& type)
{
    static const QSet<QString> types = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),
        QStringLiteral("mqueue"),     QStringLiteral("debugfs"),    QStringLiteral("tracefs"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),     QStringLiteral("bpf"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),    QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),       QStringLiteral("selinuxfs"),
    };
    return types.contains(type);
}

bool statPath(const QString& path, struct stat* status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

QString joined(const QString& directory, const QString& name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

bool isSingleComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Names the item and info file of `name` in `record` (kept empty while the
// name is still unknown), with the bytes the info file holds.
void nameTrashItem(FileOperationRecord* record, const TrashDirectory& trash, const QString& name,
                   const QByteArray& infoData)
{
    record->trashInfoData = infoData;
    if (!name.isEmpty()) {
        record->trashItem = NativePath::encode(trash.itemPath(name));
        record->trashInfo = NativePath::encode(trash.infoFilePath(name));
    }
}

FileOperationRecord sourceRecord(FileOperationRecord::Kind kind, const QString& itemPath)
{
    FileOperationRecord record;
    record.kind = kind;
    record.source = NativePath::encode(itemPath);
    return record;
}

} // namespace

QString Trash::defaultHomeTrashPath()
{
    return joined(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("Trash"));
}

Trash::Trash(QString homeTrashPath, QString mountTableSource)
    : homeTrashPath_(std::move(homeTrashPath)), mountTableSource_(std::move(mountTableSource))
{
}

std::optional<TrashDirectory> Trash::homeTrash(bool create, Error* error) const
{
    return TrashDirectory::home(homeTrashPath_, create, error);
}

QList<TrashDirectory> Trash::trashDirectories(Error* error) const
{
    QList<TrashDirectory> found;
    QSet<QPair<dev_t, ino_t>> seen;
    const auto add = [&](const TrashDirectory& trash) {
        struct stat status;
        if (::stat(QFile::encodeName(trash.path()).constData(), &status) != 0)
            return;
        const QPair<dev_t, ino_t> key(status.st_dev, status.st_ino);
        if (!seen.contains(key)) {
            seen.insert(key);
            found.append(trash);
        }
    };
    if (const std::optional<TrashDirectory> home = homeTrash(false, nullptr))
        add(*home);
    const std::optional<MountTable> table = MountTable::read(mountTableSource_, error);
    if (!table)
        return found;
    for (const QString& mountPoint : table->mountPoints()) {
        const MountEntry* entry = table->entryForMountPoint(mountPoint);
        if (entry && !isPseudoFilesystem(entry->filesystemType)) {
            for (const TrashDirectory& trash : TrashDirectory::existingOnVolume(mountPoint))
                add(trash);
        }
    }
    return found;
}

std::optional<TrashDirectory> Trash::chooseTrash(const QString& resolvedPath, const MountTable& table, bool create,
                                                 Error* error) const
{
    const QString home = MountTable::resolvedPath(homeTrashPath_, error);
    if (home.isEmpty())
        return std::nullopt;
    const MountEntry* itemMount = table.entryForPath(resolvedPath);
    const MountEntry* homeMount = table.entryForPath(home);
    if (!itemMount || !homeMount) {
        fail(error, trashError(8, QStringLiteral("No mounted volume holds %1").arg(itemMount ? home : resolvedPath)));
        return std::nullopt;
    }
    if (itemMount->mountId == homeMount->mountId)
        return homeTrash(create, error);
    // Nothing can be made on a read-only volume; a copy of its item goes home.
    if (create && itemMount->isReadOnly())
        return homeTrash(true, error);
    Error volumeError;
    if (std::optional<TrashDirectory> trash = TrashDirectory::forVolume(itemMount->mountPoint, create, &volumeError))
        return trash;
    if (!create) {
        fail(error, volumeError);
        return std::nullopt;
    }
    return homeTrash(true, error);
}

std::optional<TrashDirectory> Trash::trashDirectoryForPath(const QString& path, bool create, Error* error) const
{
    const QString resolved = MountTable::resolvedPath(path, error);
    if (resolved.isEmpty())
        return std::nullopt;
    const std::optional<MountTable> table = MountTable::read(mountTableSource_, error);
    if (!table)
        return std::nullopt;
    return chooseTrash(resolved, *table, create, error);
}

std::optional<Trash::Leaving> Trash::prepare(const QString& path, bool moving, Error* error) const
{
    const QLatin1String verb(moving ? "move" : "copy");
    const QString cannot = QStringLiteral("Cannot %1 %2 to the Trash").arg(verb, path);
    // Trailing slashes go, nothing else: "link/.." must not be cleaned into
    // another item than the one the kernel would name.
    QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    while (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/')))
        absolute.chop(1);
    const QFileInfo given(absolute);
    const QString name = given.fileName();
    if (path.isEmpty() || !isSingleComponent(name)) {
        fail(error, trashError(9, QStringLiteral("Cannot %1 \"%2\" to the Trash").arg(verb, path)));
        return std::nullopt;
    }
    const QString parent = MountTable::resolvedPath(given.path(), error);
    if (parent.isEmpty())
        return std::nullopt;
    const QString itemPath = joined(parent, name);
    struct stat status;
    if (!statPath(itemPath, &status)) {
        fail(error, posixError(errno, cannot));
        return std::nullopt;
    }
    const std::optional<MountTable> table = MountTable::read(mountTableSource_, error);
    if (!table)
        return std::nullopt;
    const MountEntry* mount = table->entryForPath(itemPath);
    if (S_ISDIR(status.st_mode) && table->entryForMountPoint(itemPath)) {
        fail(error, posixError(EBUSY, cannot + QStringLiteral(": it is a mount point")));
        return std::nullopt;
    }
    // A copy leaves its item where it is: a read-only volume may give one.
    if (moving && mount && mount->isReadOnly()) {
        fail(error, posixError(EROFS, cannot));
        return std::nullopt;
    }
    std::optional<TrashDirectory> trash = chooseTrash(itemPath, *table, true, error);
    if (!trash)
        return std::nullopt;
    const QString trashPath = MountTable::resolvedPath(trash->path(), nullptr);
    if (MountTable::pathIsInside(itemPath, trashPath) || MountTable::pathIsInside(trashPath, itemPath)) {
        fail(error, posixError(EINVAL, cannot + QStringLiteral(": it is the Trash or in it")));
        return std::nullopt;
    }
    return Leaving{std::move(*trash), itemPath, name, S_ISDIR(status.st_mode)};
}

QString Trash::moveToTrash(const QString& path, Error* error) const
{
    return trashItem(path, true, error);
}

QString Trash::copyToTrash(const QString& path, Error* error) const
{
    FileTransfer::settleAbandonedOperations();
    return trashItem(path, false, error);
}

QString Trash::trashItem(const QString& path, bool moving, Error* error) const
{
    const std::optional<Leaving> item = prepare(path, moving, error);
    QString reservedName;
    if (!item
        || !(moving ? moveInto(item->trash, item->itemPath, item->name, &reservedName, error)
                    : copyInto(item->trash, item->itemPath, item->name, &reservedName, error)))
        return QString();
    if (item->isFolder)
        recordDirectorySize(item->trash, reservedName);
    return item->trash.itemPath(reservedName);
}

QString Trash::reserveRecorded(const TrashDirectory& trash, const FileOperationRecord& record,
                               const QString& preferredName, const TrashInfo& info,
                               FileOperationJournal::Intent* intent, Error* error) const
{
    // The intent names each info file before it is created, so that a process
    // killed before its item arrived leaves no info file describing nothing.
    const QByteArray infoData = info.toData();
    const auto recordIntent = [&](const QString& name, Error* stepError) {
        FileOperationRecord named = record;
        nameTrashItem(&named, trash, name, infoData);
        if (intent->isValid())
            return intent->update(named, stepError);
        *intent = FileOperationJournal().begin(named, stepError);
        return intent->isValid();
    };
    const QString name = trash.reserve(preferredName, info, error, recordIntent);
    if (!name.isEmpty())
        OperationStepHook::reached("trash name reserved");
    return name;
}

bool Trash::moveInto(const TrashDirectory& trash, const QString& itemPath, const QString& preferredName,
                     QString* reservedName, Error* error) const
{
    const TrashInfo info(trash.storedPathFor(itemPath), Clock::currentDate());
    const FileOperationRecord record = sourceRecord(FileOperationRecord::Kind::Trash, itemPath);
    FileOperationJournal::Intent intent;
    for (int attempt = 0; attempt < maximumRenameAttempts; ++attempt) {
        const QString name = reserveRecorded(trash, record, preferredName, info, &intent, error);
        if (name.isEmpty())
            return false;
        Error moveError;
        if (FileTransfer::move(itemPath, trash.itemPath(name), &moveError)) {
            *reservedName = name;
            return true;
        }
        if (SafeRename::isTargetExisting(moveError)) {
            trash.releaseReservation(name); // another program took the name meanwhile
            continue;
        }
        // A move across volumes can fail after the copy arrived (the original
        // could not be removed completely); the copy keeps its info file then.
        struct stat copied;
        if (!statPath(trash.itemPath(name), &copied))
            trash.releaseReservation(name);
        return fail(error, moveError);
    }
    return fail(error, trashError(5, QStringLiteral("No free name for %1 in %2").arg(preferredName, trash.path())));
}

bool Trash::copyInto(const TrashDirectory& trash, const QString& itemPath, const QString& preferredName,
                     QString* reservedName, Error* error) const
{
    const TrashInfo info(trash.storedPathFor(itemPath), Clock::currentDate());
    FileOperationRecord record = sourceRecord(FileOperationRecord::Kind::TrashCopy, itemPath);
    FileOperationJournal::Intent intent;
    for (int attempt = 0; attempt < maximumRenameAttempts; ++attempt) {
        // A partial name of its own for each try: the record names it before
        // the info file exists, and recovery removes it with that file.
        const QByteArray partialName = TreeCopier::newPartialCopyName();
        record.temporary = NativePath::join(NativePath::encode(trash.filesPath()), partialName);
        const QString name = reserveRecorded(trash, record, preferredName, info, &intent, error);
        if (name.isEmpty())
            return false;
        Error copyError;
        if (TreeCopier::copy(record.source, NativePath::encode(trash.itemPath(name)), nullptr, &copyError,
                             partialName)) {
            *reservedName = name;
            return true;
        }
        struct stat partial;
        if (statPath(NativePath::decode(record.temporary), &partial)) {
            intent.abandon(); // the next recovery removes what the copy could not, info file and all
            return fail(error, copyError);
        }
        trash.releaseReservation(name);
        if (!SafeRename::isTargetExisting(copyError))
            return fail(error, copyError);
        // another program put an item of that name into files/ meanwhile
    }
    return fail(error, trashError(5, QStringLiteral("No free name for %1 in %2").arg(preferredName, trash.path())));
}

void Trash::recordDirectorySize(const TrashDirectory& trash, const QString& name) const
{
    Error error;
    const FileDescriptor files = trash.openFiles(&error);
    const FileDescriptor infos = trash.openInfo(&error);
    const QByteArray nativeName = QFile::encodeName(name);
    std::optional<quint64> size;
    struct stat infoStatus;
    if (files.isValid() && infos.isValid()
        && (size = DiskUsage::ofEntry(files.get(), nativeName, trash.itemPath(name), &error))
        && ::fstatat(infos.get(), QFile::encodeName(name + QLatin1String(TrashInfo::fileExtension)).constData(),
                     &infoStatus, AT_SYMLINK_NOFOLLOW) == 0
        && TrashDirectorySizes::set(trash.path(), {*size, qint64(infoStatus.st_mtime), nativeName}, &error))
        return;
    // The cache only spares readers a walk; the item is in the Trash all the same.
    qWarning().noquote() << "Could not record the size of" << trash.itemPath(name) << error.toString();
}

std::optional<Trash::Located> Trash::locate(const QString& trashedPath, Error* error) const
{
    const QFileInfo item(trashedPath);
    const QString name = item.fileName();
    if (!isSingleComponent(name)) {
        fail(error, trashError(7, QStringLiteral("%1 is not an item in the Trash").arg(trashedPath)));
        return std::nullopt;
    }
    const std::optional<TrashDirectory> trash = trashDirectoryWithFilesFolder(item.path(), error);
    if (!trash)
        return std::nullopt;
    return Located{*trash, name};
}

std::optional<TrashDirectory> Trash::trashDirectoryWithFilesFolder(const QString& filesPath, Error* error) const
{
    const QString files = MountTable::resolvedPath(filesPath, error);
    if (files.isEmpty())
        return std::nullopt;
    const QFileInfo filesInfo(files);
    if (filesInfo.fileName() != QLatin1String("files")) {
        fail(error, trashError(7, QStringLiteral("%1 is not the items folder of a Trash").arg(filesPath)));
        return std::nullopt;
    }
    const QString root = filesInfo.path();
    if (root == MountTable::resolvedPath(homeTrashPath_, nullptr))
        return homeTrash(false, error);
    return TrashDirectory::volumeTrashAt(root, error);
}

std::optional<Date> Trash::deletionDate(const QString& trashedPath, Error* error) const
{
    const std::optional<Located> located = locate(trashedPath, error);
    if (!located)
        return std::nullopt;
    const std::optional<TrashInfo> info = located->trash.readInfo(located->name, error);
    if (!info)
        return std::nullopt;
    if (!info->deletionDate())
        fail(error, trashError(1, QStringLiteral("The trash info of %1 has no deletion date").arg(trashedPath)));
    return info->deletionDate();
}

QString Trash::originalPath(const QString& trashedPath, Error* error) const
{
    const std::optional<Located> located = locate(trashedPath, error);
    if (!located)
        return QString();
    const std::optional<TrashInfo> info = located->trash.readInfo(located->name, error);
    if (!info)
        return QString();
    return info->originalPath(located->trash.topDirectory(), error);
}

QString Trash::restore(const QString& trashedPath, Error* error) const
{
    const std::optional<Located> located = locate(trashedPath, error);
    if (!located)
        return QString();
    const TrashDirectory& trash = located->trash;
    const std::optional<TrashInfo> info = trash.readInfo(located->name, error);
    if (!info)
        return QString();
    const QString original = info->originalPath(trash.topDirectory(), error);
    if (original.isEmpty())
        return QString();
    struct stat folder;
    if (::stat(QFile::encodeName(QFileInfo(original).path()).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        fail(error, posixError(ENOENT, QStringLiteral("Cannot put %1 back: its folder %2 is gone")
                                           .arg(located->name, QFileInfo(original).path())));
        return QString();
    }
    const QString itemPath = trash.itemPath(located->name);
    // Once the item is back, its info file describes nothing: the intent
    // lets the next operation remove it should this process die before it does.
    const std::optional<QByteArray> infoData = trash.readInfoData(located->name, error);
    if (!infoData)
        return QString();
    FileOperationRecord record = sourceRecord(FileOperationRecord::Kind::Restore, itemPath);
    nameTrashItem(&record, trash, located->name, *infoData);
    const FileOperationJournal::Intent intent = FileOperationJournal().begin(record, error);
    if (!intent.isValid() || !FileTransfer::move(itemPath, original, error))
        return QString();
    Error cleanupError;
    if (!trash.removeInfo(located->name, &cleanupError)
        || !TrashDirectorySizes::remove(trash.path(), QFile::encodeName(located->name), &cleanupError))
        qWarning().noquote() << "Restored" << original << "but could not tidy the Trash:" << cleanupError.toString();
    return original;
}

bool Trash::remove(const QString& trashedPath, Error* error) const
{
    return removeLocated(trashedPath, false, error);
}

bool Trash::removeSecurely(const QString& trashedPath, Error* error) const
{
    return removeLocated(trashedPath, true, error);
}

bool Trash::removeLocated(const QString& trashedPath, bool secure, Error* error) const
{
    const std::optional<Located> located = locate(trashedPath, error);
    if (!located)
        return false;
    const TrashDirectory& trash = located->trash;
    const QString itemPath = trash.itemPath(located->name);
    struct stat status;
    if (statPath(itemPath, &status)) {
        TreeRemover::Options options;
        options.makeFoldersWritable = true; // a trashed read-only folder must still go
        options.overwriteFiles = secure;    // as SecureRemoval does
        if (!TreeRemover::remove(QFile::encodeName(itemPath), options, error))
            return false;
    }
    return trash.removeInfo(located->name, error)
           && TrashDirectorySizes::remove(trash.path(), QFile::encodeName(located->name), error);
}

bool Trash::removeEmptyFolder(const QString& trashedPath, Error* error) const
{
    const std::optional<Located> located = locate(trashedPath, error);
    if (!located)
        return false;
    const TrashDirectory& trash = located->trash;
    const FileDescriptor files = trash.openFiles(error);
    if (!files.isValid())
        return false;
    const QByteArray name = QFile::encodeName(located->name);
    struct stat status;
    if (::fstatat(files.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(error, posixError(errno, QStringLiteral("Cannot remove %1 from the Trash").arg(trashedPath)));
    const QDir folder(trash.itemPath(located->name));
    if (!S_ISDIR(status.st_mode) || !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return fail(error, posixError(ENOTEMPTY, QStringLiteral("%1 is not an empty folder").arg(trashedPath)));
    OperationStepHook::reached("empty folder checked");
    // Something may land in it after the look: only the removal itself
    // tells, and a folder that stays keeps its info file.
    if (::unlinkat(files.get(), name.constData(), AT_REMOVEDIR) != 0)
        return fail(error, posixError(errno, QStringLiteral("Cannot remove %1 from the Trash").arg(trashedPath)));
    return trash.removeInfo(located->name, error) && TrashDirectorySizes::remove(trash.path(), name, error);
}

QString Trash::makeDirectory(const TrashDirectory& trash, const QString& baseName, Error* error) const
{
    if (!isSingleComponent(baseName)) {
        fail(error, trashError(9, QStringLiteral("\"%1\" is not a folder name").arg(baseName)));
        return QString();
    }
    const QString destination = trash.isHome() ? QDir::homePath() : trash.topDirectory();
    const TrashInfo info(trash.storedPathFor(joined(destination, baseName)), Clock::currentDate());
    FileOperationJournal::Intent intent;
    for (int attempt = 0; attempt < maximumRenameAttempts; ++attempt) {
        const QString name = reserveRecorded(
            trash, sourceRecord(FileOperationRecord::Kind::Trash, joined(destination, baseName)), baseName, info,
            &intent, error);
        if (name.isEmpty())
            return QString();
        const FileDescriptor files = trash.openFiles(error);
        if (!files.isValid()) {
            trash.releaseReservation(name);
            return QString();
        }
        if (::mkdirat(files.get(), QFile::encodeName(name).constData(), 0777) == 0)
            return trash.itemPath(name);
        const int err = errno;
        trash.releaseReservation(name);
        if (err != EEXIST) {
            fail(error, posixError(err, QStringLiteral("Could not create %1").arg(trash.itemPath(name))));
            return QString();
        }
    }
    fail(error, trashError(5, QStringLiteral("No free name for %1 in %2").arg(baseName, trash.path())));
    return QString();
}

} // namespace platform
