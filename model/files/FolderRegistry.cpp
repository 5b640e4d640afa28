// The class-level side of ComVantorel_FerloFolder: the registries, source
// mode, identifiers, the factories and the special-folder slots.

#include "model/files/Folder.h"

#include "model/files/ChromeDownloadFolder.h"
#include "model/files/ConcreteFolder.h"
#include "model/files/CurrentFolder.h"
#include "model/files/FirefoxDownloadFolder.h"
#include "model/files/MailDownloadFolder.h"
#include "model/files/MonitoredFolder.h"
#include "model/files/OperaDownloadFolder.h"
#include "model/files/OriginalFolder.h"
#include "model/files/ParentFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/SavedSearchesFolder.h"
#include "model/files/SmartFolder.h"
#include "model/files/TransmissionDownloadFolder.h"
#include "model/files/TrashFolder.h"
#include "model/files/uTorrentDownloadFolder.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"

#include "platform/files/NativePath.h"

#include <QHash>

#include <cerrno>
#include <sys/stat.h>

namespace {

using Ptr = ComVantorel_FerloFolder::Ptr;

struct Slot {
    bool decided = false;
    Ptr folder;
};

struct ProcessState {
    QHash<QString, Ptr> byIdentifier;
    QHash<QString, Ptr> byPath;
    QHash<QString, Slot> specialFolders;
    bool sourceMode = false;
    bool started = false;
};

ProcessState& state()
{
    static ProcessState s;
    return s;
}

// The process's first use of the family makes the folders that every
// program can name from the start: the Trash, Mail and the abstract folders.
void ensureStarted()
{
    ProcessState& s = state();
    if (s.started)
        return;
    s.started = true;
    ComVantorel_FerloFolder::registerClasses();
    ComVantorel_FerloFolder::trashFolder();
    ComVantorel_FerloFolder::mailDownloadFolder();
    ComVantorel_FerloFolder::currentFolder();
    ComVantorel_FerloFolder::parentFolder();
    ComVantorel_FerloFolder::originalFolder();
    ComVantorel_FerloFolder::monitoredFolder();
}

// The slot's folder, made with `make` on the first request; a folder that
// could not be made stays missing for the rest of the process.
template <typename T>
std::shared_ptr<T> special()
{
    ensureStarted();
    const QString& identifier = T::folderIdentifier;
    const auto found = state().specialFolders.constFind(identifier);
    if (found != state().specialFolders.cend() && found->decided)
        return std::static_pointer_cast<T>(found->folder);
    std::shared_ptr<T> folder = T::make();
    state().specialFolders.insert(identifier, Slot{true, folder});
    if (folder)
        ComVantorel_FerloFolder::registerIdentifierForFolder(folder);
    return folder;
}

QString registryKey(const QString& path)
{
    return pemmetStandardizedPath(path);
}

bool debugOn()
{
    return pemmetDebugOn();
}

} // namespace

void ComVantorel_FerloFolder::setSourceMode(bool on)
{
    ensureStarted();
    state().sourceMode = on;
}

bool ComVantorel_FerloFolder::sourceMode()
{
    return state().sourceMode;
}

QString ComVantorel_FerloFolder::generateIdentifierForPath(const QString& path, platform::Error* error)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(platform::NativePath::encode(path).constData(), &info) != 0) {
        const int code = path.isEmpty() ? ENOENT : errno;
        const platform::Error failure =
            platform::posixError(code, QStringLiteral("Could not get attributes for file ") + path);
        PemmetLog(failure.description);
        platform::fail(error, failure);
        return QString();
    }
    const QString base = QStringLiteral("%1-%2")
                             .arg(static_cast<long>(info.st_dev))
                             .arg(static_cast<unsigned long>(info.st_ino));
    if (!state().byIdentifier.contains(base))
        return base;
    for (int counter = 0;; ++counter) {
        const QString candidate = base + QLatin1Char('-') + QString::number(counter);
        if (!state().byIdentifier.contains(candidate))
            return candidate;
    }
}

QString ComVantorel_FerloFolder::generateIdentifierForFolder(const ComVantorel_FerloFolder& folder,
                                                             platform::Error* error)
{
    return generateIdentifierForPath(folder.path(), error);
}

void ComVantorel_FerloFolder::registerIdentifierForFolder(const Ptr& folder)
{
    if (!folder || folder->identifier().isEmpty())
        return;
    state().byIdentifier.insert(folder->identifier(), folder);
}

void ComVantorel_FerloFolder::registerFolder(const Ptr& folder)
{
    if (!folder)
        return;
    const QString p = folder->path();
    if (p.isEmpty()) {
        if (debugOn())
            PemmetLog(QStringLiteral("DEBUG: Could not register folder %1 as it has a nil path")
                          .arg(folder->description()));
        return;
    }
    state().byPath.insert(registryKey(p), folder);
}

void ComVantorel_FerloFolder::unregisterFolder(const Ptr& folder, const QString& path)
{
    if (!folder)
        return;
    ProcessState& s = state();
    const QString id = folder->identifier();
    if (s.byIdentifier.value(id) == folder)
        s.byIdentifier.remove(id);
    if (path.isEmpty()) {
        if (debugOn())
            PemmetLog(QStringLiteral("DEBUG: Attempt to unregister folder with a nil path."));
        return;
    }
    const QString key = registryKey(path);
    if (s.byPath.value(key) == folder)
        s.byPath.remove(key);
}

void ComVantorel_FerloFolder::unregisterFolder(const Ptr& folder)
{
    if (folder)
        unregisterFolder(folder, folder->path());
}

void ComVantorel_FerloFolder::clearRegistry()
{
    state().byIdentifier.clear();
    state().byPath.clear();
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::registeredFolderForPath(const QString& path)
{
    ensureStarted();
    return path.isEmpty() ? nullptr : state().byPath.value(registryKey(path));
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::folderWithIdentifier(const QString& identifier)
{
    ensureStarted();
    return state().byIdentifier.value(identifier);
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::folderWithPath(const QString& path, platform::Error* error)
{
    ensureStarted();
    const Ptr registered = sourceMode() ? registeredFolderForPath(path) : nullptr;
    if (isSavedSearchPath(path))
        return registered ? registered : ComVantorel_FerloSmartFolder::initWithPath(path, error);
    if (std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(registered))
        return registered;
    if (registered && debugOn())
        PemmetLog(QStringLiteral("DEBUG: Non-concrete folder of class %1 registered for path: %2")
                      .arg(registered->className(), path));
    return ComVantorel_FerloConcreteFolder::initWithPath(path, error);
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::folderWithAlias(
    const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error)
{
    ensureStarted();
    const QString p = alias ? alias->path() : QString();
    if (p.isEmpty()) {
        platform::fail(error, platform::posixError(ENOENT, QStringLiteral("The folder of the alias cannot be found")));
        return nullptr;
    }
    const Ptr registered = sourceMode() ? registeredFolderForPath(p) : nullptr;
    if (isSavedSearchPath(p))
        return registered ? registered : ComVantorel_FerloSmartFolder::initWithPath(p, error);
    if (std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(registered))
        return registered;
    return ComVantorel_FerloConcreteFolder::initWithAlias(alias, error);
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::sourceFolderWithPath(const QString& path, platform::Error* error)
{
    setSourceMode(true);
    Ptr folder = folderWithPath(path, error);
    setSourceMode(false);
    return folder;
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolder::trashFolderForFilesystemContainingPath(const QString& path,
                                                                                             platform::Error* error)
{
    const QString trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectoryForPath(path, true, error);
    return trash.isEmpty() ? nullptr : folderWithPath(trash, error);
}

std::shared_ptr<ComVantorel_FerloSafariDownloadFolder> ComVantorel_FerloFolder::safariDownloadFolder()
{
    return special<ComVantorel_FerloSafariDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerloTrashFolder> ComVantorel_FerloFolder::trashFolder()
{
    return special<ComVantorel_FerloTrashFolder>();
}

std::shared_ptr<ComVantorel_FerloMailDownloadFolder> ComVantorel_FerloFolder::mailDownloadFolder()
{
    return special<ComVantorel_FerloMailDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerloSavedSearchesFolder> ComVantorel_FerloFolder::savedSearchesFolder()
{
    return special<ComVantorel_FerloSavedSearchesFolder>();
}

std::shared_ptr<ComVantorel_FerloParentFolder> ComVantorel_FerloFolder::parentFolder()
{
    return special<ComVantorel_FerloParentFolder>();
}

std::shared_ptr<ComVantorel_FerloCurrentFolder> ComVantorel_FerloFolder::currentFolder()
{
    return special<ComVantorel_FerloCurrentFolder>();
}

std::shared_ptr<ComVantorel_FerloOriginalFolder> ComVantorel_FerloFolder::originalFolder()
{
    return special<ComVantorel_FerloOriginalFolder>();
}

std::shared_ptr<ComVantorel_FerloMonitoredFolder> ComVantorel_FerloFolder::monitoredFolder()
{
    return special<ComVantorel_FerloMonitoredFolder>();
}

std::shared_ptr<ComVantorel_FerloFirefoxDownloadFolder> ComVantorel_FerloFolder::firefoxDownloadFolder()
{
    return special<ComVantorel_FerloFirefoxDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerloTransmissionDownloadFolder> ComVantorel_FerloFolder::transmissionDownloadFolder()
{
    return special<ComVantorel_FerloTransmissionDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerlouTorrentDownloadFolder> ComVantorel_FerloFolder::uTorrentDownloadFolder()
{
    return special<ComVantorel_FerlouTorrentDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerloOperaDownloadFolder> ComVantorel_FerloFolder::operaDownloadFolder()
{
    return special<ComVantorel_FerloOperaDownloadFolder>();
}

std::shared_ptr<ComVantorel_FerloChromeDownloadFolder> ComVantorel_FerloFolder::chromeDownloadFolder()
{
    return special<ComVantorel_FerloChromeDownloadFolder>();
}

void ComVantorel_FerloFolder::resetProcessState()
{
    state() = ProcessState();
}
