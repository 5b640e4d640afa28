#include "pemmet/ThreadSafeManager.h"

#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"

#include "platform/files/ContentSize.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileAnnotations.h"
#include "platform/files/FileInspection.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/NativePath.h"
#include "platform/files/OpenFileScanner.h"
#include "platform/files/SecureRemoval.h"
#include "platform/files/UniqueName.h"
#include "platform/files/Volume.h"
#include "platform/system/ThreadIoPriority.h"

#include <QDir>

#include <sys/stat.h>

namespace {

std::optional<platform::Volume> volumeForPath(const QString& path, platform::Error* error)
{
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    const std::optional<platform::MountTable> table = platform::MountTable::read(info->roots().mountTableSource, error);
    if (!table)
        return std::nullopt;
    return platform::Volume::containingPath(path, *table, error);
}

} // namespace

const ComVantorel_PemmetThreadSafeManager& pemmetThreadSafeManager()
{
    static const ComVantorel_PemmetThreadSafeManager manager;
    return manager;
}

bool ComVantorel_PemmetThreadSafeManager::pemmetFileExistsAtPath(const QString& path, bool followLastLink) const
{
    return pemmetFileExistsAtPath(path, nullptr, followLastLink);
}

bool ComVantorel_PemmetThreadSafeManager::pemmetFileExistsAtPath(const QString& path, bool* isDirectory,
                                                                 bool followLastLink) const
{
    if (isDirectory)
        *isDirectory = false;
    if (path.isEmpty())
        return false;
    const QByteArray native = platform::NativePath::encode(path);
    struct stat status;
    const int rc = followLastLink ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status);
    if (rc != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

std::optional<quint64> ComVantorel_PemmetThreadSafeManager::pemmetSizeOfContentsAtPath(const QString& path,
                                                                                      bool includeHiddenFiles,
                                                                                      platform::Error* error) const
{
    return pemmetSizeOfContentsAtPath(path, platform::ContentSize::noLimit, includeHiddenFiles, error);
}

std::optional<quint64> ComVantorel_PemmetThreadSafeManager::pemmetSizeOfContentsAtPath(const QString& path,
                                                                                      quint64 limit,
                                                                                      bool includeHiddenFiles,
                                                                                      platform::Error* error) const
{
    const auto result = platform::ContentSize::measure(path, limit, includeHiddenFiles, error);
    return result ? std::optional<quint64>(result->bytes) : std::nullopt;
}

bool ComVantorel_PemmetThreadSafeManager::pemmetRecyclePath(const QString& path, platform::Error* error) const
{
    return !ComVantorel_PemmetSystemInfo::sharedInstance()->trash().moveToTrash(path, error).isEmpty();
}

bool ComVantorel_PemmetThreadSafeManager::pemmetPosixRecyclePath(const QString& path, platform::Error* error) const
{
    return pemmetRecyclePath(path, error);
}

bool ComVantorel_PemmetThreadSafeManager::pemmetSecureRemovePath(const QString& path, platform::Error* error) const
{
    return platform::SecureRemoval::remove(path, error);
}

std::optional<QByteArray> ComVantorel_PemmetThreadSafeManager::pemmetXattrValueForKey(const QString& key,
                                                                                     const QString& path,
                                                                                     platform::Error* error) const
{
    platform::Error failure;
    std::optional<QByteArray> value = platform::ExtendedAttributes::value(path, key.toUtf8(), &failure);
    const bool noValue = !value
        && (platform::ExtendedAttributes::isMissing(failure) || platform::ExtendedAttributes::isUnsupported(failure));
    if (error)
        *error = value || noValue ? platform::Error() : failure;
    return value;
}

bool ComVantorel_PemmetThreadSafeManager::pemmetSetFinderComment(const QString& comment, const QString& path,
                                                                 platform::Error* error) const
{
    return platform::FileAnnotations::setComment(path, comment, error);
}

std::optional<QString> ComVantorel_PemmetThreadSafeManager::pemmetFinderCommentForFile(const QString& path,
                                                                                      platform::Error* error) const
{
    return platform::FileAnnotations::comment(path, error);
}

std::optional<bool> ComVantorel_PemmetThreadSafeManager::pemmetIsFileBusyAtPath(const QString& path,
                                                                               platform::Error* error) const
{
    return platform::OpenFileScanner::isBusy(path, error);
}

std::optional<bool> ComVantorel_PemmetThreadSafeManager::pemmetIsFileBSDLockedAtPath(const QString& path,
                                                                                    platform::Error* error) const
{
    return platform::FileInspection::isLocked(path, error);
}

QString ComVantorel_PemmetThreadSafeManager::pemmetUniqueNameInDirectory(const QString& directory,
                                                                         const QString& baseName,
                                                                         platform::Error* error) const
{
    return platform::UniqueName::inDirectory(directory, baseName, error);
}

QString ComVantorel_PemmetThreadSafeManager::pemmetCreateUniqueDirectoryInDirectory(const QString& directory,
                                                                                    const QString& baseName,
                                                                                    platform::Error* error) const
{
    return platform::UniqueName::createDirectory(directory, baseName, error);
}

bool ComVantorel_PemmetThreadSafeManager::pemmetMovePath(const QString& source, const QString& target,
                                                         platform::Error* error) const
{
    return platform::FileTransfer::move(source, target, error);
}

bool ComVantorel_PemmetThreadSafeManager::pemmetCopyPath(const QString& source, const QString& target,
                                                         platform::Error* error) const
{
    return platform::FileTransfer::copy(source, target, error);
}

std::optional<bool> ComVantorel_PemmetThreadSafeManager::pemmetIsSameFile(const QString& first, const QString& second,
                                                                         platform::Error* error) const
{
    return platform::FileInspection::isSameFile(first, second, error);
}

std::optional<bool> ComVantorel_PemmetThreadSafeManager::pemmetIsDirectoryEmptyAtPath(const QString& path,
                                                                                      platform::Error* error) const
{
    return platform::FileInspection::isDirectoryEmpty(path, error);
}

QString ComVantorel_PemmetThreadSafeManager::pemmetMountPointForVolumeWithPath(const QString& path,
                                                                               platform::Error* error) const
{
    const std::optional<platform::Volume> volume = volumeForPath(path, error);
    return volume ? volume->mountPoint() : QString();
}

QString ComVantorel_PemmetThreadSafeManager::pemmetUUIDForDiskWithPath(const QString& path,
                                                                       platform::Error* error) const
{
    const std::optional<platform::Volume> volume = volumeForPath(path, error);
    return volume ? volume->identity() : QString();
}

QUrl ComVantorel_PemmetThreadSafeManager::pemmetURLForVolumeWithPath(const QString& path,
                                                                     platform::Error* error) const
{
    const std::optional<platform::Volume> volume = volumeForPath(path, error);
    if (!volume)
        return QUrl();
    const QUrl remote = volume->url();
    return remote.isEmpty() ? QUrl::fromLocalFile(volume->mountPoint()) : remote;
}

QString ComVantorel_PemmetThreadSafeManager::pemmetFilesystemTypeAtPath(const QString& path,
                                                                        platform::Error* error) const
{
    const std::optional<platform::Volume> volume = volumeForPath(path, error);
    return volume ? volume->filesystemType() : QString();
}

bool ComVantorel_PemmetThreadSafeManager::pemmetUseLowPriorityIO(bool low, platform::Error* error)
{
    using Level = platform::ThreadIoPriority::Level;
    return platform::ThreadIoPriority::set(low ? Level::Low : Level::Normal, error);
}

QString ComVantorel_PemmetThreadSafeManager::pemmetDisplayPathForPath(const QString& path) const
{
    const QString home = ComVantorel_PemmetSystemInfo::sharedInstance()->homeDirectory();
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    const std::optional<QString> below = pemmetPathFromAncestor(path, home);
    if (!below)
        return path;
    return below->isEmpty() ? QStringLiteral("~") : QStringLiteral("~/") + *below;
}

QString ComVantorel_PemmetThreadSafeManager::pemmetPathByExpandingTilde(const QString& path) const
{
    if (path != QLatin1String("~") && !path.startsWith(QLatin1String("~/")))
        return path;
    const QString home = ComVantorel_PemmetSystemInfo::sharedInstance()->homeDirectory();
    if (!home.startsWith(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(home + path.mid(1));
}
