/*
 * Finds, creates and opens the Trash directories of the effective user, at home or on a volume,
 * and manages the info files in them. The static functions check a directory and its "files" and
 * "info" folders before they answer a TrashDirectory, which holds only a kind and paths, no open
 * descriptors. Later calls therefore open the folders again and work on names relative to those
 * descriptors. A name is taken by creating its info file exclusively in reserve();
 * releaseReservation() or removeInfo() gives it up again. Moving the items themselves is left to
 * the caller.
 */
#include "platform/files/TrashDirectory.h"

#include "platform/files/DescriptorIo.h"
#include "platform/files/MountTable.h"
#include "platform/files/UniqueName.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// O_DIRECTORY refuses anything but a folder, and O_NOFOLLOW refuses a link as the last part of the
// path, so a Trash folder cannot lead somewhere else.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Bounds the search in reserve(), which fails once this many numbered names have been tried.
constexpr int maximumCandidates = 100000;

QString join(const QString& directory, const QString& name)
{
    // A directory that already ends in a slash gets no second one: "/" and ".Trash-1000" give
    // "/.Trash-1000".
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Opens (making it first when asked and missing) the folder `name` inside
// `parentFd`, accepting only a real folder owned by the user.
FileDescriptor openOwnFolder(int parentFd, const QString& name, const QString& displayPath, bool create,
                             Error* error)
{
    const QByteArray native = QFile::encodeName(name);
    // EEXIST is no failure here, since the folder may be an old one or just made by another
    // process. Whether what exists is acceptable is decided by the open and the owner check below.
    if (create && ::mkdirat(parentFd, native.constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(displayPath)));
        return FileDescriptor();
    }
    FileDescriptor fd(::openat(parentFd, native.constData(), folderFlags));
    if (!fd.isValid()) {
        // O_NOFOLLOW can report a link as ELOOP; it is turned into ENOTDIR so that a link reads
        // like anything else that is not a folder.
        fail(error, posixError(errno == ELOOP ? ENOTDIR : errno, QStringLiteral("Could not open %1").arg(displayPath)));
        return FileDescriptor();
    }
    struct stat status;
    // The owner is read from the open descriptor, not from the path, so the folder checked is the
    // very one that is returned.
    if (::fstat(fd.get(), &status) != 0 || status.st_uid != ::geteuid()) {
        fail(error, Error{QStringLiteral("Trash"), 4,
                          QStringLiteral("%1 is not owned by this user; it is not used as a Trash").arg(displayPath)});
        return FileDescriptor();
    }
    return fd;
}

// Opens both parts only to check them (and make them, with `create`); the descriptors are not
// kept. "files" comes first, and when it fails "info" is neither opened nor made.
bool openFilesAndInfo(int trashFd, const QString& trashPath, bool create, Error* error)
{
    return openOwnFolder(trashFd, QStringLiteral("files"), join(trashPath, QStringLiteral("files")), create, error)
               .isValid()
           && openOwnFolder(trashFd, QStringLiteral("info"), join(trashPath, QStringLiteral("info")), create, error)
                  .isValid();
}

// "$topdir/.Trash" qualifies only as a real folder with the sticky bit.
FileDescriptor openSharedTrash(int topFd)
{
    // The owner is not compared, because this folder is shared between users; only the user's own
    // folder inside it has to belong to the user.
    FileDescriptor fd(::openat(topFd, ".Trash", folderFlags));
    struct stat status;
    // The sticky bit keeps ordinary users from renaming or deleting each other's entries in a
    // folder that all may write to. Without it the descriptor is dropped, and callers see the same
    // result as for a missing folder.
    if (fd.isValid() && (::fstat(fd.get(), &status) != 0 || !(status.st_mode & S_ISVTX)))
        fd.reset();
    return fd;
}

QString infoFileName(const QString& name)
{
    return name + QLatin1String(TrashInfo::fileExtension);
}

} // namespace

// With `create`, works from the outside in: the parent folders, the Trash itself with access for
// the user only, then its two parts. Without it, a missing Trash or part is an error and nothing
// is made.
std::optional<TrashDirectory> TrashDirectory::home(const QString& path, bool create, Error* error)
{
    if (create && !QDir().mkpath(QFileInfo(path).absolutePath())) {
        fail(error, Error{QStringLiteral("Trash"), 6, QStringLiteral("Could not create the folder of %1").arg(path)});
        return std::nullopt;
    }
    if (create && ::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(path)));
        return std::nullopt;
    }
    // The home Trash itself may be a link the user made; its parts may not.
    const FileDescriptor trash(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(path)));
        return std::nullopt;
    }
    if (!openFilesAndInfo(trash.get(), path, create, error))
        return std::nullopt;
    // The home Trash has no top directory, so storedPathFor() keeps absolute paths for it.
    return TrashDirectory(Kind::Home, path, QString());
}

// Prefers the shared Trash and falls back to the user's own one. `create` may make the user's
// folder inside an existing "$topdir/.Trash", but never that shared folder itself.
std::optional<TrashDirectory> TrashDirectory::forVolume(const QString& topDirectory, bool create, Error* error)
{
    const FileDescriptor top(::open(QFile::encodeName(topDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(topDirectory)));
        return std::nullopt;
    }
    // Gets no `error`, because a volume without a usable shared Trash is an ordinary case; only a
    // failure of the fallback is reported.
    if (openVolumeTrash(top.get(), topDirectory, Kind::VolumeShared, create, nullptr))
        return TrashDirectory(Kind::VolumeShared, volumeTrashPath(topDirectory, Kind::VolumeShared), topDirectory);
    if (!openVolumeTrash(top.get(), topDirectory, Kind::VolumeOwn, create, error))
        return std::nullopt;
    return TrashDirectory(Kind::VolumeOwn, volumeTrashPath(topDirectory, Kind::VolumeOwn), topDirectory);
}

// Unlike forVolume(), answers both kinds when both exist, the shared one first, so that items in
// either are found. A volume that cannot be opened gives an empty list without an error.
QList<TrashDirectory> TrashDirectory::existingOnVolume(const QString& topDirectory)
{
    QList<TrashDirectory> found;
    const FileDescriptor top(::open(QFile::encodeName(topDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isValid())
        return found;
    for (Kind kind : {Kind::VolumeShared, Kind::VolumeOwn}) {
        if (openVolumeTrash(top.get(), topDirectory, kind, false, nullptr))
            found.append(TrashDirectory(kind, volumeTrashPath(topDirectory, kind), topDirectory));
    }
    return found;
}

// Works backwards from a path to its kind and top directory. For user id 1000,
// "/media/usb/.Trash/1000" is the shared kind and "/media/usb/.Trash-1000" the own kind, both with
// "/media/usb" as top directory. Names with another user's id are refused, and nothing is created.
std::optional<TrashDirectory> TrashDirectory::volumeTrashAt(const QString& path, Error* error)
{
    const QString uid = QString::number(::geteuid());
    const QFileInfo trash(path);
    const QString parent = trash.path();
    Kind kind = Kind::VolumeOwn;
    QString topDirectory = parent;
    if (trash.fileName() == uid && QFileInfo(parent).fileName() == QLatin1String(".Trash")) {
        kind = Kind::VolumeShared;
        topDirectory = QFileInfo(parent).path();
    } else if (trash.fileName() != QStringLiteral(".Trash-") + uid) {
        fail(error, Error{QStringLiteral("Trash"), 7, QStringLiteral("%1 is not a Trash directory").arg(path)});
        return std::nullopt;
    }
    const FileDescriptor top(::open(QFile::encodeName(topDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(topDirectory)));
        return std::nullopt;
    }
    if (!openVolumeTrash(top.get(), topDirectory, kind, false, error))
        return std::nullopt;
    return TrashDirectory(kind, volumeTrashPath(topDirectory, kind), topDirectory);
}

QString TrashDirectory::volumeTrashPath(const QString& topDirectory, Kind kind)
{
    const QString uid = QString::number(::geteuid());
    if (kind == Kind::VolumeShared)
        return join(join(topDirectory, QStringLiteral(".Trash")), uid);
    return join(topDirectory, QStringLiteral(".Trash-") + uid);
}

// Checks one kind of volume Trash step by step, each folder opened relative to the descriptor of
// the one before. `topDirectory` serves only for the paths in messages; `topFd` decides where the
// folders are looked up.
bool TrashDirectory::openVolumeTrash(int topFd, const QString& topDirectory, Kind kind, bool create, Error* error)
{
    const QString uid = QString::number(::geteuid());
    const QString path = volumeTrashPath(topDirectory, kind);
    if (kind == Kind::VolumeOwn) {
        const FileDescriptor own = openOwnFolder(topFd, QStringLiteral(".Trash-") + uid, path, create, error);
        return own.isValid() && openFilesAndInfo(own.get(), path, create, error);
    }
    const FileDescriptor shared = openSharedTrash(topFd);
    if (!shared.isValid())
        return fail(error, posixError(ENOENT, QStringLiteral("No shared Trash in %1").arg(topDirectory)));
    const FileDescriptor own = openOwnFolder(shared.get(), uid, path, create, error);
    return own.isValid() && openFilesAndInfo(own.get(), path, create, error);
}

QString TrashDirectory::filesPath() const
{
    return join(path_, QStringLiteral("files"));
}

QString TrashDirectory::infoPath() const
{
    return join(path_, QStringLiteral("info"));
}

QString TrashDirectory::itemPath(const QString& name) const
{
    return join(filesPath(), name);
}

FileDescriptor TrashDirectory::openFiles(Error* error) const
{
    return openPart(QStringLiteral("files"), error);
}

FileDescriptor TrashDirectory::openInfo(Error* error) const
{
    return openPart(QStringLiteral("info"), error);
}

// Opens the part anew on each call and never creates it, so a folder removed or replaced since
// this object was made shows up as an error here.
FileDescriptor TrashDirectory::openPart(const QString& name, Error* error) const
{
    const FileDescriptor trash(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(path_)));
        return FileDescriptor();
    }
    return openOwnFolder(trash.get(), name, join(path_, name), false, error);
}

// The path to write into an info file: relative to the top directory for items inside the volume,
// absolute otherwise. With the top directory "/media/usb", "/media/usb/a/b.txt" is cut to
// "/a/b.txt" and stored as "a/b.txt".
QString TrashDirectory::storedPathFor(const QString& absolutePath) const
{
    if (isHome() || !MountTable::pathIsInside(absolutePath, topDirectory_))
        return absolutePath;
    QString relative = absolutePath.mid(topDirectory_.size());
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return relative;
}

// Shortens `name` one character at a time until the candidate fits. The limit counts encoded
// bytes, not QString units, so the length is measured anew after each cut. Every pass removes at
// least one unit and an empty base is returned as it is, so the loop ends.
QString TrashDirectory::candidateName(const QString& name, int counter)
{
    QString base = name;
    for (;;) {
        const QString candidate = UniqueName::candidate(base, counter);
        if (base.isEmpty() || QFile::encodeName(candidate).size() <= maximumItemNameBytes)
            return candidate;
        // Shorten the part before the extension, where the number goes too.
        const QString numbered = UniqueName::candidate(base, 2);
        // The number's place shows where the extension begins. For "abc.txt" the numbered form is
        // "abc 2.txt": the number starts at 3, the extension is 9 - 3 - 2 = 4 long, and the cut
        // falls at 7 - 4 - 1 = 2, which leaves "ab.txt".
        const qsizetype number = numbered.lastIndexOf(QLatin1String(" 2"));
        const qsizetype extension = number < 0 ? 0 : numbered.size() - number - 2;
        qsizetype cut = base.size() - extension - 1;
        // Nothing is left before the extension, so the end of the whole name is shortened instead.
        if (cut < 0)
            cut = base.size() - 1;
        // A character stored as a surrogate pair is removed whole; half of one would not be valid
        // text.
        const qsizetype width = cut > 0 && base.at(cut).isLowSurrogate() ? 2 : 1;
        base.remove(cut + 1 - width, width);
    }
}

// Creating the info file is what claims a name, so the caller must put the item in place only
// after this returns, and release the name if that fails. An empty answer means that no info file
// of this call is meant to remain.
QString TrashDirectory::reserve(const QString& preferredName, const TrashInfo& info, Error* error,
                                const ReservationStep& beforeReserving) const
{
    const FileDescriptor files = openFiles(error);
    const FileDescriptor infos = openInfo(error);
    if (!files.isValid() || !infos.isValid())
        return QString();
    const QByteArray data = info.toData();
    for (int counter = 1; counter <= maximumCandidates; ++counter) {
        const QString name = candidateName(preferredName, counter);
        // These cannot name an item in a folder; the next counter is tried.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QByteArray infoName = QFile::encodeName(infoFileName(name));
        // Names visibly taken are passed over first, so that the step does not run for them. The
        // check claims nothing: the name can still be lost afterwards, and then the step runs
        // again with the next candidate.
        if (beforeReserving) {
            if (::faccessat(infos.get(), infoName.constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (!beforeReserving(name, error))
                return QString();
        }
        const FileDescriptor fd(::openat(infos.get(), infoName.constData(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // O_EXCL lets just one process create the file, so EEXIST means that the name belongs to
        // someone else.
        if (!fd.isValid() && errno == EEXIST)
            continue;
        if (!fd.isValid()) {
            fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(join(infoPath(), infoFileName(name)))));
            return QString();
        }
        // An item left in files/ without its info file still holds its name.
        if (::faccessat(files.get(), QFile::encodeName(name).constData(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(infos.get(), infoName.constData(), 0);
            // The info file was created by this call, so withdrawing it takes nothing from another
            // process.
            continue;
        }
        // The info is flushed before the name is answered, so an item moved in afterwards already
        // has its original path on disk.
        if (!DescriptorIo::writeAll(fd.get(), data) || ::fsync(fd.get()) != 0) {
            // Saved first, because the unlink may overwrite errno.
            const int err = errno;
            ::unlinkat(infos.get(), infoName.constData(), 0);
            fail(error, posixError(err, QStringLiteral("Could not write %1").arg(join(infoPath(), infoFileName(name)))));
            return QString();
        }
        return name;
    }
    fail(error, Error{QStringLiteral("Trash"), 5, QStringLiteral("No free name for %1 in %2").arg(preferredName, path_)});
    return QString();
}

// Does not look whether an item is in "files", so it may be called only for a reservation whose
// item did not arrive. Failures are not reported.
void TrashDirectory::releaseReservation(const QString& name) const
{
    const FileDescriptor infos = openInfo(nullptr);
    if (infos.isValid())
        ::unlinkat(infos.get(), QFile::encodeName(infoFileName(name)).constData(), 0);
}

std::optional<QByteArray> TrashDirectory::readInfoData(const QString& name, Error* error) const
{
    const FileDescriptor infos = openInfo(error);
    if (!infos.isValid())
        return std::nullopt;
    const QString displayPath = join(infoPath(), infoFileName(name));
    // O_NONBLOCK keeps the open from waiting for a writer if the name turns out to be a FIFO; the
    // check for a regular file then refuses it.
    const FileDescriptor fd(::openat(infos.get(), QFile::encodeName(infoFileName(name)).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isValid()) {
        fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(displayPath)));
        return std::nullopt;
    }
    struct stat status;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(error, posixError(EINVAL, QStringLiteral("Could not read %1").arg(displayPath)));
        return std::nullopt;
    }
    // The size limit keeps an oversized info file from being read whole into memory.
    return DescriptorIo::readAll(fd.get(), TrashInfo::maximumSize, displayPath, error);
}

std::optional<TrashInfo> TrashDirectory::readInfo(const QString& name, Error* error) const
{
    const std::optional<QByteArray> data = readInfoData(name, error);
    if (!data)
        return std::nullopt;
    return TrashInfo::parse(*data, error);
}

QString TrashDirectory::infoFilePath(const QString& name) const
{
    return join(infoPath(), infoFileName(name));
}

bool TrashDirectory::removeInfo(const QString& name, Error* error) const
{
    const FileDescriptor infos = openInfo(error);
    if (!infos.isValid())
        return false;
    // An info file that is already gone counts as removed, so the call can be repeated.
    if (::unlinkat(infos.get(), QFile::encodeName(infoFileName(name)).constData(), 0) != 0 && errno != ENOENT)
        return fail(error, posixError(errno, QStringLiteral("Could not remove %1").arg(join(infoPath(), infoFileName(name)))));
    return true;
}

} // namespace platform
