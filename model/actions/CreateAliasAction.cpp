/*
 * Makes a symbolic link to the item in the destination folder and turns the file data over to that
 * link. The chosen folder is checked first, then resolved for this file, since an abstract folder
 * may yield no path; only then is a name picked and the link placed. The file data is changed only
 * after the link exists.
 */
#include "model/actions/CreateAliasAction.h"

#include "model/actions/ActionPaths.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"

#include "pemmet/ThreadSafeManager.h"

#include <QUrl>

#include <cerrno>
#include <unistd.h>

using Paths = ComVantorel_FerloActionPaths;

namespace {

// Bounds the retries when other processes keep taking the chosen name.
constexpr int maxNameRaces = 64;

// Makes the link under the first free name; answers its path, or "".
QString placeLink(const QString& itemPath, const QString& folder, const QString& name)
{
    const QByteArray target = platform::NativePath::encode(itemPath);
    QString candidate = name;
    for (int race = 0; race < maxNameRaces; ++race) {
        // On the first round the plain name is tried if it is free. After a lost race the
        // candidate exists, so a new one is derived from the original name, not from the last
        // candidate, which keeps suffixes from piling up.
        if (Paths::exists(Paths::joined(folder, candidate)))
            candidate = pemmetThreadSafeManager().pemmetUniqueNameInDirectory(folder, name);
        if (candidate.isEmpty())
            return QString();
        const QString link = Paths::joined(folder, candidate);
        // symlink() never replaces: a name taken meanwhile fails with EEXIST.
        if (::symlink(target.constData(), platform::NativePath::encode(link).constData()) == 0)
            return link;
        // Only a taken name is worth another round; other errors, such as a missing permission,
        // would just repeat.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace

void ComVantorel_FerloCreateAliasAction::registerKind()
{
    registerKindClass<ComVantorel_FerloCreateAliasAction>(QStringLiteral("createalias"));
}

bool ComVantorel_FerloCreateAliasAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const std::shared_ptr<ComVantorel_FerloFolder> chosen = destinationFolder();
    // Two refusals share this test: a chosen folder that is not accessible is reported as an
    // unavailable destination, while no folder at all is reported as a failed alias with an empty
    // folder name.
    if (!chosen || !chosen->isAccessible())
        return chosen ? reportUnavailableDestination(*chosen, "Move failed", runDictionary)
                      : reportFileError("Failed to create alias", "Could not create alias for file %@ in folder %@.",
                                        file, runDictionary, platform::Array{platform::Value(file), QString()});
    const std::shared_ptr<ComVantorel_FerloFolder> folder = resolvedFolder(chosen, file);
    const QString destination = folder ? folder->path() : QString();
    if (destination.isEmpty())
        return reportUnavailableDestination(*chosen, "Move failed", runDictionary);

    const QString itemPath = file->path();
    QString name = Paths::lastComponent(itemPath);
    // In its own folder "a.txt" is linked as "a.txt alias". When the comparison gives no answer,
    // the folders count as different and the name stays plain.
    if (pemmetThreadSafeManager().pemmetIsSameFile(Paths::parentPath(itemPath), destination).value_or(false))
        name += QStringLiteral(" alias");
    const QString link = placeLink(itemPath, destination, name);
    if (link.isEmpty())
        return reportFileError("Failed to create alias", "Could not create alias for file %@ in folder %@.", file,
                               runDictionary, platform::Array{platform::Value(file), destination});

    reportFileEvent("Alias created", "Created alias for file %@ in folder %@.",
                    platform::Array{platform::Value(file), destination}, file);
    // Must come before setURL(), while the file data still has the item's own path to save.
    file->savePath();
    file->setURL(QUrl::fromLocalFile(link));
    file->setFerloAttributes(std::nullopt);
    setRunFlag(runDictionary, trackOutputFileKey);
    setRunFlag(runDictionary, fileChangedKey);
    return true;
}
