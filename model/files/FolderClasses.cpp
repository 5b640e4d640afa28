// Registration of the folder family with the archiving layer.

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
#include "pemmet/Registration.h"

#include "platform/core/ClassRegistry.h"

#include <mutex>

namespace {

template <typename T>
void addFolderClass()
{
    platform::ClassRegistry::add<T>({ComVantorel_FerloFolder::archivedClassName()});
}

} // namespace

QStringList ComVantorel_FerloFolder::archiveClasses()
{
    return {archivedClassName(), ComVantorel_PemmetFileAlias::archivedClassName()};
}

void ComVantorel_FerloFolder::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pemmetRegisterClasses();
        platform::ClassRegistry::add<ComVantorel_FerloFolder>();
        addFolderClass<ComVantorel_FerloConcreteFolder>();
        addFolderClass<ComVantorel_FerloSmartFolder>();
        addFolderClass<ComVantorel_FerloSafariDownloadFolder>();
        addFolderClass<ComVantorel_FerloTrashFolder>();
        addFolderClass<ComVantorel_FerloFirefoxDownloadFolder>();
        addFolderClass<ComVantorel_FerloMailDownloadFolder>();
        addFolderClass<ComVantorel_FerloTransmissionDownloadFolder>();
        addFolderClass<ComVantorel_FerlouTorrentDownloadFolder>();
        addFolderClass<ComVantorel_FerloOperaDownloadFolder>();
        addFolderClass<ComVantorel_FerloChromeDownloadFolder>();
        addFolderClass<ComVantorel_FerloSavedSearchesFolder>();
        addFolderClass<ComVantorel_FerloParentFolder>();
        addFolderClass<ComVantorel_FerloCurrentFolder>();
        addFolderClass<ComVantorel_FerloOriginalFolder>();
        addFolderClass<ComVantorel_FerloMonitoredFolder>();

        using platform::ClassRegistry;
        ClassRegistry::registerAlias(QStringLiteral("FerloFolder"), ComVantorel_FerloFolder::archivedClassName());
        ClassRegistry::registerAlias(QStringLiteral("FerloConcreteFolder"),
                                     ComVantorel_FerloConcreteFolder::archivedClassName());
        ClassRegistry::registerAlias(QStringLiteral("FerloSafariDownloadFolder"),
                                     ComVantorel_FerloSafariDownloadFolder::archivedClassName());
        ClassRegistry::registerAlias(QStringLiteral("FerloTrashFolder"),
                                     ComVantorel_FerloTrashFolder::archivedClassName());
        ClassRegistry::registerAlias(QStringLiteral("FerloFirefoxDownloadFolder"),
                                     ComVantorel_FerloFirefoxDownloadFolder::archivedClassName());
    });
}
