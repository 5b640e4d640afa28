#include "platform/files/FileOperationJournal.h"

#include "platform/files/DescriptorIo.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileOperationRecovery.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"
#include "platform/files/OperationStepHook.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray temporaryExtension = QByteArrayLiteral(".tmp");
constexpr int maximumWriteAttempts = 16;

QByteArray randomPart()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Whether `name` in `dirFd` is still the file open at `fd`: a record removed
// (or replaced) between opening and locking it is not the one locked.
bool isStillNamed(int dirFd, const QByteArray& name, int fd)
{
    struct stat named, opened;
    return ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0
        && FileIdentity::of(named) == FileIdentity::of(opened);
}

// Opens an entry of the journal locked for us alone, without waiting: an
// invalid descriptor when its writer (or another recovery) still holds it.
FileDescriptor lockAbandoned(int dirFd, const QByteArray& name)
{
    FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.isValid() && (!LockFile::lockDescriptor(fd.get(), LockFile::Wait::No) || !isStillNamed(dirFd, name, fd.get())))
        fd.reset();
    return fd;
}

// Writes `data` as the journal entry `name`, through a temporary file that
// is locked before it is written and keeps the lock once renamed: at no
// moment does `name` show an unlocked or partly written record.
FileDescriptor writeLocked(int dirFd, const QByteArray& name, const QByteArray& data, const QString& folder,
                           Error* error)
{
    for (int attempt = 0; attempt < maximumWriteAttempts; ++attempt) {
        const QByteArray temporary = name + '.' + randomPart() + temporaryExtension;
        FileDescriptor fd(::openat(dirFd, temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   0600));
        if (!fd.isValid() && errno == EEXIST)
            continue;
        if (!fd.isValid() || !LockFile::lockDescriptor(fd.get(), LockFile::Wait::Yes))
            break;
        if (!isStillNamed(dirFd, temporary, fd.get()))
            continue; // a recovery took it for abandoned before we held it
        if (!DescriptorIo::writeAll(fd.get(), data) || ::fsync(fd.get()) != 0
            || ::renameat(dirFd, temporary.constData(), dirFd, name.constData()) != 0) {
            const int err = errno;
            ::unlinkat(dirFd, temporary.constData(), 0);
            errno = err;
            break;
        }
        ::fsync(dirFd);
        return fd;
    }
    fail(error, posixError(errno ? errno : EAGAIN,
                           QStringLiteral("Could not record an operation in %1").arg(folder)));
    return FileDescriptor();
}

FileDescriptor openFolder(const QByteArray& folder, Error* error)
{
    return DirectoryEntries::openDirectory(AT_FDCWD, folder, NativePath::decode(folder), error);
}

struct KnownFolder {
    std::string state;
    std::string home;
    QString folder;
    QByteArray nativeFolder;
};

// Every move and copy asks: the answer (and its native spelling) is worked
// out again only when one of the two variables it follows
// (QDir::homePath() reads HOME) changed.
const KnownFolder& knownDefaultFolder()
{
    thread_local std::optional<KnownFolder> known;
    const char* stateVariable = ::getenv("XDG_STATE_HOME");
    const char* homeVariable = ::getenv("HOME");
    const std::string_view state = stateVariable ? stateVariable : "";
    const std::string_view home = homeVariable ? homeVariable : "";
    if (known && known->state == state && known->home == home)
        return *known;
    // platform/files sits below the XdgPaths of platform/system; the rule is short.
    QString base = QString::fromLocal8Bit(state.data(), qsizetype(state.size()));
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = QDir::cleanPath(base + QStringLiteral("/Ferlo/operations"));
    known = KnownFolder{std::string(state), std::string(home), folder, NativePath::encode(folder)};
    return *known;
}

} // namespace

QString FileOperationJournal::defaultFolder() { return knownDefaultFolder().folder; }

FileOperationJournal::FileOperationJournal()
{
    const KnownFolder& known = knownDefaultFolder();
    folder_ = known.folder;
    nativeFolder_ = known.nativeFolder;
}

FileOperationJournal::FileOperationJournal(QString folder)
    : folder_(std::move(folder)), nativeFolder_(NativePath::encode(folder_))
{
}

FileOperationJournal::Intent FileOperationJournal::begin(const FileOperationRecord& record, Error* error) const
{
    if (!QDir().mkpath(folder_)) {
        fail(error, posixError(errno ? errno : EACCES, QStringLiteral("Could not create %1").arg(folder_)));
        return Intent();
    }
    Intent intent;
    intent.folder_ = nativeFolder_;
    intent.name_ = QByteArray::number(qint64(::getpid())) + '-' + randomPart() + recordExtension;
    intent.folderFd_ = openFolder(intent.folder_, error);
    if (!intent.folderFd_.isValid())
        return Intent();
    intent.lock_ = writeLocked(intent.folderFd_.get(), intent.name_, record.toData(), folder_, error);
    if (!intent.isValid())
        return Intent();
    OperationStepHook::reached("operation recorded");
    return intent;
}

FileOperationJournal::Intent& FileOperationJournal::Intent::operator=(Intent&& other) noexcept
{
    if (this != &other) {
        finish();
        folder_ = std::move(other.folder_);
        name_ = std::move(other.name_);
        folderFd_ = std::move(other.folderFd_);
        lock_ = std::move(other.lock_);
    }
    return *this;
}

bool FileOperationJournal::Intent::update(const FileOperationRecord& record, Error* error)
{
    FileDescriptor replaced
        = writeLocked(folderFd_.get(), name_, record.toData(), NativePath::decode(folder_), error);
    if (!replaced.isValid())
        return false;
    lock_ = std::move(replaced); // the old version, no longer named, loses its lock only now
    return true;
}

void FileOperationJournal::Intent::finish()
{
    if (!lock_.isValid())
        return;
    // Not flushed: see the class comment.
    ::unlinkat(folderFd_.get(), name_.constData(), 0);
    lock_.reset();
    folderFd_.reset();
}

void FileOperationJournal::Intent::abandon()
{
    lock_.reset();
    folderFd_.reset();
}

int FileOperationJournal::recoverAbandonedOperations(Error* error) const
{
    const QByteArray& folder = nativeFolder_;
    const FileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isValid()) {
        if (errno != ENOENT)
            fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(folder_)));
        return 0;
    }
    const std::optional<QList<QByteArray>> names = DirectoryEntries::list(dir.get(), folder_, error);
    int settled = 0;
    bool removed = false;
    for (const QByteArray& name : names.value_or(QList<QByteArray>())) {
        const bool isRecord = name.endsWith(recordExtension);
        if (!isRecord && !name.endsWith(temporaryExtension))
            continue;
        const FileDescriptor fd = lockAbandoned(dir.get(), name);
        if (!fd.isValid())
            continue;
        if (isRecord) {
            const QString display = NativePath::decode(NativePath::join(folder, name));
            Error recordError;
            const std::optional<QByteArray> data =
                DescriptorIo::readAll(fd.get(), FileOperationRecord::maximumSize, display, &recordError);
            const std::optional<FileOperationRecord> record =
                data ? FileOperationRecord::parse(*data, &recordError) : std::nullopt;
            if (record && !FileOperationRecovery::settle(*record, &recordError)) {
                fail(error, recordError);
                continue;
            }
            if (!record)
                qWarning().noquote() << "Dropping an unreadable operation record:" << recordError.toString();
            ++settled;
        }
        removed = ::unlinkat(dir.get(), name.constData(), 0) == 0 || removed;
    }
    if (removed)
        ::fsync(dir.get());
    return settled;
}

} // namespace platform
