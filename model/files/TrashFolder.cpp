#include "model/files/TrashFolder.h"

#include "model/files/ConcreteFolder.h"
#include "model/files/FileDataView.h"

#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"

std::shared_ptr<ComVantorel_FerloTrashFolder> ComVantorel_FerloTrashFolder::make()
{
    return std::make_shared<ComVantorel_FerloTrashFolder>();
}

ComVantorel_FerloTrashFolder::ComVantorel_FerloTrashFolder() = default;

QString ComVantorel_FerloTrashFolder::path() const
{
    return ComVantorel_PemmetSystemInfo::sharedInstance()->homeTrashDirectory();
}

QStringList ComVantorel_FerloTrashFolder::allPaths() const
{
    platform::Error error;
    const QStringList paths = ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectories(&error);
    if (error.isSet())
        PemmetLog(QStringLiteral("Could not list every Trash directory: %1").arg(error.description));
    return paths;
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloTrashFolder::concreteFolderForFile(
    const ComVantorel_FerloFileDataView& file)
{
    platform::Error error;
    const Ptr folder = trashFolderForFilesystemContainingPath(file.filePath(), &error);
    if (!folder) {
        PemmetLog(QStringLiteral("Could not find the Trash for %1: %2").arg(file.filePath(), error.description));
        return nullptr;
    }
    if (const auto concrete = std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(folder))
        concrete->setDisplayName(displayName());
    return folder;
}
