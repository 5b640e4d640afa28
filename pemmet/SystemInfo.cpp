#include "pemmet/SystemInfo.h"

#include "pemmet/Logging.h"
#include "pemmet/SoundFiles.h"

#include "platform/files/TrashDirectory.h"

#include <QDir>

#include <atomic>
#include <mutex>

namespace {

std::mutex installedMutex;
std::shared_ptr<const ComVantorel_PemmetSystemInfo> installed;

QString itemsFolder(const platform::TrashDirectory& trash)
{
    return trash.filesPath();
}

// `roots` with the mount table their environment names, where they keep
// the kernel's. A named table that cannot be read stands for no volume at
// all, said once per process: it names the only volumes its caller (a test
// whose folder may be gone while a program of it still runs) lets us touch,
// and the kernel's would reach the Trash of every disk.
ComVantorel_PemmetSystemInfo::Roots withNamedMountTable(ComVantorel_PemmetSystemInfo::Roots roots)
{
    const QString named = roots.environment.value(ComVantorel_PemmetSystemInfo::mountTableVariable());
    if (named.isEmpty() || roots.mountTableSource != platform::MountTable::defaultSource())
        return roots;
    platform::Error error;
    if (platform::MountTable::read(named, &error)) {
        roots.mountTableSource = named;
        return roots;
    }
    static std::atomic_bool told = false;
    if (!told.exchange(true))
        PemmetLog(QStringLiteral("Cannot read the mount table %1 named by %2 (%3); no volume is used.")
                      .arg(named, ComVantorel_PemmetSystemInfo::mountTableVariable(), error.description));
    roots.mountTableSource = platform::MountTable::emptySource();
    return roots;
}

} // namespace

std::shared_ptr<const ComVantorel_PemmetSystemInfo> ComVantorel_PemmetSystemInfo::sharedInstance()
{
    std::lock_guard lock(installedMutex);
    if (!installed)
        installed = std::make_shared<const ComVantorel_PemmetSystemInfo>();
    return installed;
}

std::shared_ptr<const ComVantorel_PemmetSystemInfo> ComVantorel_PemmetSystemInfo::exchangeInstalled(
    std::shared_ptr<const ComVantorel_PemmetSystemInfo> info)
{
    std::lock_guard lock(installedMutex);
    std::swap(installed, info);
    return info;
}

ComVantorel_PemmetSystemInfo::ComVantorel_PemmetSystemInfo() : ComVantorel_PemmetSystemInfo(Roots()) {}

ComVantorel_PemmetSystemInfo::ComVantorel_PemmetSystemInfo(Roots roots)
    : roots_(withNamedMountTable(std::move(roots))),
      paths_(roots_.environment),
      userDirectories_(paths_),
      trash_(paths_.dataHome() + QStringLiteral("/Trash"), roots_.mountTableSource),
      loginSession_(roots_.loginRuntimeRoot, roots_.environment, roots_.userId)
{
}

QString ComVantorel_PemmetSystemInfo::homeDirectory() const
{
    return paths_.home();
}

QString ComVantorel_PemmetSystemInfo::userDesktopDirectory() const
{
    return userDirectories_.directory(platform::UserDirectories::Kind::Desktop);
}

QString ComVantorel_PemmetSystemInfo::userDocumentsDirectory() const
{
    return userDirectories_.directory(platform::UserDirectories::Kind::Documents);
}

QString ComVantorel_PemmetSystemInfo::userDownloadsDirectory() const
{
    return userDirectories_.directory(platform::UserDirectories::Kind::Download);
}

QString ComVantorel_PemmetSystemInfo::userApplicationSupportDirectory() const
{
    return paths_.dataHome();
}

QString ComVantorel_PemmetSystemInfo::userPreferencesDirectory() const
{
    return paths_.configHome();
}

QString ComVantorel_PemmetSystemInfo::userLogsDirectory() const
{
    return paths_.stateHome();
}

QString ComVantorel_PemmetSystemInfo::userCachesDirectory() const
{
    return paths_.cacheHome();
}

QString ComVantorel_PemmetSystemInfo::sharedUserDirectory() const
{
    return paths_.dataHome();
}

QString ComVantorel_PemmetSystemInfo::homeTrashDirectory() const
{
    if (const std::optional<platform::TrashDirectory> home = trash_.homeTrash(true, nullptr))
        return itemsFolder(*home);
    return trash_.homeTrashPath() + QStringLiteral("/files");
}

QStringList ComVantorel_PemmetSystemInfo::trashDirectories(platform::Error* error) const
{
    trash_.homeTrash(true, nullptr);
    QStringList folders;
    for (const platform::TrashDirectory& trash : trash_.trashDirectories(error))
        folders << itemsFolder(trash);
    return folders;
}

QString ComVantorel_PemmetSystemInfo::trashDirectoryForPath(const QString& path, bool createIfNecessary,
                                                            platform::Error* error) const
{
    const std::optional<platform::TrashDirectory> trash = trash_.trashDirectoryForPath(path, createIfNecessary, error);
    return trash ? itemsFolder(*trash) : QString();
}

QStringList ComVantorel_PemmetSystemInfo::trashDirectoriesForPath(const QString& path) const
{
    QStringList folders;
    if (const std::optional<platform::TrashDirectory> home = trash_.homeTrash(false, nullptr))
        folders << itemsFolder(*home);
    const QString resolved = platform::MountTable::resolvedPath(path, nullptr);
    const std::optional<platform::MountTable> table = platform::MountTable::read(roots_.mountTableSource, nullptr);
    const platform::MountEntry* mount = table && !resolved.isEmpty() ? table->entryForPath(resolved) : nullptr;
    if (!mount)
        return folders;
    for (const platform::TrashDirectory& trash : platform::TrashDirectory::existingOnVolume(mount->mountPoint)) {
        if (!folders.contains(itemsFolder(trash)))
            folders << itemsFolder(trash);
    }
    return folders;
}

bool ComVantorel_PemmetSystemInfo::isCurrentLoginActive() const
{
    return loginSession_.isActive();
}

QStringList ComVantorel_PemmetSystemInfo::systemSoundPaths() const
{
    QStringList folders;
    for (const QString& data : paths_.dataDirs())
        folders.append(data + QStringLiteral("/sounds"));
    return ComVantorel_PemmetSoundFiles::inFolders(folders);
}

QStringList ComVantorel_PemmetSystemInfo::customSoundPaths() const
{
    return ComVantorel_PemmetSoundFiles::inFolders({paths_.dataHome() + QStringLiteral("/sounds")});
}
