// The folder lists of ComVantorel_FerloCommon: the watched folders
// ("SourceDirectories") and the destination quick list
// ("DestinationFolderQuicklist"), each stored as an array of keyed archives,
// one folder per archive.
//
// Nothing the user stored is lost on the way through: a folder whose client
// this machine lacks is read as a ComVantorel_FerloUnavailableFolder and
// written back as the bytes it was read from; a list that cannot be archived
// whole is not written at all. An item that cannot be decoded at all is left
// out of the answer, with a logged line.

#include "model/files/Common.h"

#include "model/files/Folder.h"
#include "model/files/Registration.h"
#include "model/files/UnavailableFolder.h"

#include "pemmet/Logging.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"

namespace {

using Folder = ComVantorel_FerloFolder;

bool writeFolderList(const QString& key, const platform::Array& folders)
{
    const platform::Array archives = ComVantorel_FerloCommon::archiveFolders(folders);
    if (archives.count() != folders.count()) {
        PemmetLog(QStringLiteral("Not saving the folder list %1: some of its folders could not be archived.").arg(key));
        return false;
    }
    platform::Error error;
    if (!ComVantorel_FerloCommon::preferences()->setValue(key, archives, &error)) {
        PemmetLog(QStringLiteral("Could not save the folder list %1: %2").arg(key, error.description));
        return false;
    }
    return true;
}

Folder::Ptr unarchiveFolder(const platform::Value& item)
{
    if (!item.isData()) {
        PemmetLog(QStringLiteral("Internal error trying to unarchive nil folder."));
        return nullptr;
    }
    platform::Error error;
    const platform::Value decoded =
        platform::KeyedUnarchiver::unarchivedObject(item.toData(), Folder::archiveClasses(), &error);
    const Folder::Ptr folder = decoded.as<Folder>();
    if (!folder) {
        PemmetLog(QStringLiteral("Internal error trying to unarchive nil folder."));
        if (pemmetDebugOn() && error.isSet())
            PemmetLog(QStringLiteral("DEBUG: %1").arg(error.description));
        return nullptr;
    }
    if (const auto unavailable = std::dynamic_pointer_cast<ComVantorel_FerloUnavailableFolder>(folder)) {
        unavailable->setArchivedData(item.toData());
        PemmetLog(QStringLiteral("The folder \"%1\" is not available on this machine; it stays in the list.")
                      .arg(unavailable->displayName()));
    }
    return folder;
}

} // namespace

platform::Array ComVantorel_FerloCommon::sourceFolders()
{
    return unarchiveFolders(preferences()->value(sourceDirectoriesKey)).value_or(platform::Array());
}

bool ComVantorel_FerloCommon::writeSourceFolders(const platform::Array& folders)
{
    if (!writeFolderList(sourceDirectoriesKey, folders))
        return false;
    for (const platform::Value& item : folders) {
        if (const auto folder = item.as<Folder>())
            folder->setDirty(false);
    }
    return true;
}

platform::Array ComVantorel_FerloCommon::destinationFoldersQuicklist()
{
    return unarchiveFolders(preferences()->value(destinationFolderQuicklistKey)).value_or(platform::Array());
}

bool ComVantorel_FerloCommon::writeDestinationFoldersQuicklist(const platform::Array& folders)
{
    return writeFolderList(destinationFolderQuicklistKey, folders);
}

platform::Array ComVantorel_FerloCommon::archiveFolders(const platform::Array& folders)
{
    ferloRegisterFileModelClasses();
    platform::Array archives;
    for (const platform::Value& item : folders) {
        const Folder::Ptr folder = item.as<Folder>();
        if (!folder) {
            PemmetLog(QStringLiteral("Could not archive %1: it is not a folder.").arg(item.description()));
            continue;
        }
        if (const auto unavailable = std::dynamic_pointer_cast<ComVantorel_FerloUnavailableFolder>(folder)) {
            if (const QByteArray kept = unavailable->archivedData(); !kept.isEmpty()) {
                archives.append(kept);
                continue;
            }
        }
        platform::Error error;
        const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(folder), &error);
        if (data.isEmpty()) {
            PemmetLog(QStringLiteral("Could not archive the folder %1: %2")
                          .arg(folder->debugDescription(), error.description));
            continue;
        }
        archives.append(data);
    }
    return archives;
}

std::optional<platform::Array> ComVantorel_FerloCommon::unarchiveFolders(const platform::Value& data)
{
    if (data.isNull())
        return std::nullopt;
    ferloRegisterFileModelClasses();
    if (!data.isArray())
        PemmetLog(QStringLiteral("Internal error trying to unarchive a folder list that is not a list."));
    Folder::setSourceMode(true);
    platform::Array folders;
    for (const platform::Value& item : data.toArray()) {
        if (const Folder::Ptr folder = unarchiveFolder(item))
            folders.append(folder);
    }
    Folder::setSourceMode(false);
    return folders;
}
