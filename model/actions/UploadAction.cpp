/*
 * Uploads one file or folder to the server held as the action's parameter. executeWithObject
 * validates the server, installs its credential on the shared remote manager for the length of the
 * call, and works out the target from the folder structure option. It then looks the target up on
 * the server, and the existing-file option decides between skipping, replacing and finding a free
 * name. ComVantorel_FerloRemoteUpload does the transfer, and can ask back for another name. The
 * manager is shared by the whole process, so its settings are put back on every way out.
 */
#include "model/actions/UploadAction.h"

#include "model/actions/RemoteFileOperations.h"
#include "model/actions/RemoteUpload.h"
#include "model/actions/ServerData.h"
#include "model/files/FileData.h"
#include "model/files/String.h"

#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"

#include "platform/net/RemoteUrl.h"

#include <QSet>


namespace {

using Action = ComVantorel_FerloAction;
using Upload = ComVantorel_FerloUploadAction;
using Item = platform::RemoteItem;

const char* const failedTitle = "Upload failed";
const char* const failedFormat = "Could not upload file %@ from folder %@ to server %@";

// While it lives, the shared manager answers with this server's credential
// and logs its transcript in debug mode (the delegate of one execution).
class ExecutionScope {
public:
    // manager_ is declared before saved_ and so is initialised first; saved_ reads its settings
    // through it.
    explicit ExecutionScope(const ComVantorel_FerloServerData& server)
        : manager_(Upload::remoteFileManager()), saved_(manager_.settings())
    {
        // Starts from a copy of the current settings, so whatever is not overridden here keeps its
        // value during the execution.
        platform::RemoteConnectionSettings settings = saved_;
        const std::optional<platform::RemoteCredential> credential = server.credential();
        // The credential is fetched once and copied into the callback, which therefore does not
        // refer to `server`.
        settings.credential = [credential](const QUrl&) { return credential; };
        const auto outer = saved_.transcript;
        // A transcript callback that was already installed still gets each line, after the debug
        // log. With neither debug mode nor an earlier callback, none is installed.
        if (pemmetDebugOn() || outer)
            settings.transcript = [outer](const QString& line) {
                if (pemmetDebugOn())
                    PemmetLog(QStringLiteral("CONNECTION"), QStringLiteral("DEBUG: %1").arg(line));
                if (outer)
                    outer(line);
            };
        manager_.setSettings(settings);
    }
    ~ExecutionScope() { manager_.setSettings(saved_); }
    // A copy would restore the settings a second time, perhaps over those of a later scope.
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;

private:
    platform::RemoteFileManager& manager_;
    platform::RemoteConnectionSettings saved_;
};

// The folder below the server folder that the folder structure option asks for.
QString structurePath(quint64 option, const QString& directory, const QString& watched)
{
    switch (option) {
    // Empty sections are skipped, so "/home/u/Work" and "/home/u/Work/" both give "Work".
    case Action::enclosingFolderName: return directory.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    // A directory that has no path from the watched folder gives "", as does an option not listed
    // here: no folder is then added below the server folder.
    case Action::pathBelowWatchedFolder: return pemmetPathFromAncestor(directory, watched).value_or(QString());
    case Action::fullEnclosingPath: return directory;
    default: return QString();
    }
}

QSet<QString> namesOf(const QList<Item>& contents)
{
    QSet<QString> names;
    for (const Item& item : contents)
        names.insert(platform::remoteItemName(item.url));
    return names;
}

// The first name "<base>-<n><extension>" (n = 1, 2, ...) not `taken`.
QUrl freeTarget(const QUrl& base, const QString& name, bool isFolder, const QSet<QString>& taken)
{
    // `taken` holds the names known to be in use in the receiving folder; the original name is
    // preferred whenever it is free.
    if (!taken.contains(name))
        return platform::remoteChildUrl(base, name, isFolder);
    const QString basename = pemmetBasenameWithPath(name);
    // The extension is whatever follows the base name, its dot included. With base "report" and
    // extension ".pdf", and both "report.pdf" and "report-1.pdf" taken, the result is
    // "report-2.pdf".
    const QString extension = name.mid(basename.size());
    // Needs no upper bound: `taken` is finite, so some number is free.
    for (qint64 n = 1;; ++n) {
        // One substitution pass: a "%1" in the user's name is text, not a marker.
        const QString candidate = QStringLiteral("%1-%2%3").arg(basename, QString::number(n), extension);
        if (!taken.contains(candidate))
            return platform::remoteChildUrl(base, candidate, isFolder);
    }
}

} // namespace

void ComVantorel_FerloUploadAction::registerKind()
{
    ComVantorel_FerloServerData::registerClass();
    registerKindClass<Upload>(QStringLiteral("upload"));
}

platform::RemoteFileManager& ComVantorel_FerloUploadAction::remoteFileManager()
{
    // Built on the first call and then shared, which is why ExecutionScope has to restore the
    // settings it changes.
    static platform::RemoteFileManager manager;
    return manager;
}

bool ComVantorel_FerloUploadAction::isValid() const
{
    // A missing parameter, or one of another type, gives a null pointer and so an invalid action.
    // No error is asked for, since only the yes or no is needed.
    const auto server = parameter().as<ComVantorel_FerloServerData>();
    return server && server->validate(nullptr);
}

quint64 ComVantorel_FerloUploadAction::existingFileBehavior() const
{
    // executeWithObject tests for replace and skip by value; any other number is handled as
    // keeping both.
    return quint64(options().value(replaceExistingKey).toInteger());
}

quint64 ComVantorel_FerloUploadAction::folderStructureOption() const
{
    return quint64(options().value(keepFolderStructureKey).toInteger());
}

bool ComVantorel_FerloUploadAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const QString name = file->name() ? file->name()->stringValue() : QString();
    const QString directory = file->directory() ? file->directory()->stringValue() : QString();
    const auto server = parameter().as<ComVantorel_FerloServerData>();
    // A null server is allowed for here, because the objects for the failure report are built
    // before the server is checked.
    const QUrl serverURL = server ? platform::remoteUrlAsFolder(server->URL(), true) : QUrl();
    const platform::Array objects{name, directory, serverURL.host()};
    const auto failed = [&] { return reportFileError(failedTitle, failedFormat, file, runDictionary, objects); };

    platform::Error invalid;
    if (!server || !server->validate(&invalid)) {
        PemmetLog(server ? invalid.description : QStringLiteral("The upload action holds no server."));
        return failed();
    }
    // Created only after the server has passed validation. It is declared before the objects that
    // use the manager, so it is destroyed after them, and its destructor covers each return below.
    ExecutionScope scope(*server);
    ComVantorel_FerloRemoteFileOperations operations(remoteFileManager());
    const quint64 behavior = existingFileBehavior();
    const bool isFolder = file->isDirectory();
    const quint64 structure = folderStructureOption();
    const QUrl base = platform::remoteDescendantUrl(
        serverURL, structurePath(structure, directory, file->watchedDirectoryPath()), true);
    QUrl target = platform::remoteChildUrl(base, name, isFolder);

    bool missingFolders = false;
    QList<Item> contents;
    platform::Error lookupError;
    // One lookup answers three questions: whether the target exists, whether folders on the way to
    // it are missing, and which names its folder holds.
    const std::optional<Item> existing =
        operations.ferloExistingItemFromURL(serverURL, target, &missingFolders, &contents, &lookupError);
    // Skipping and keeping both depend on knowing what is there, so a failed lookup ends them.
    // Replacing goes on.
    if (lookupError.isSet() && behavior != replaceExistingItem) {
        PemmetLog(QStringLiteral("Failed trying to get contents of directory for %1: %2")
                      .arg(target.toDisplayString(), lookupError.description));
        return failed();
    }
    std::optional<Item> replaced;
    if (existing && behavior == skipExistingItem) {
        reportSingleFileEvent("File upload", "File %@ already exists at the destination and is not being uploaded.", file);
        return true;
    }
    if (existing && behavior == replaceExistingItem) {
        // Only an item of the same kind that is not a symbolic link is accepted for replacement;
        // otherwise the action fails before anything is transferred.
        if (existing->isDirectory != isFolder || existing->isSymbolicLink) {
            PemmetLog(isFolder ? QStringLiteral("Aborting upload: will not replace file with folder.")
                               : QStringLiteral("Aborting upload: will not replace folder with file."));
            return failed();
        }
        replaced = existing;
    }
    // Keeping both: a name found taken only when the upload is put in place
    // (the listing is older than the server) passes to the next free one.
    QSet<QString> taken;
    ComVantorel_FerloRemoteUpload::NextTarget nextTarget;
    // Stays empty when replacing or skipping, as those two are tied to the one name.
    if (behavior != replaceExistingItem && behavior != skipExistingItem) {
        taken = namesOf(contents);
        target = freeTarget(base, name, isFolder, taken);
        // Captures locals by reference, so it may be called only while this function runs. Each
        // refused name joins `taken`, so a repeated call moves on: after "report-2.pdf" is
        // refused, "report-3.pdf" is tried if the listing does not hold it.
        nextTarget = [&](const QUrl& takenTarget) {
            taken.insert(platform::remoteItemName(takenTarget));
            return freeTarget(base, name, isFolder, taken);
        };
    }
    // The target is a child of `base`, so that folder has to be there before the transfer begins.
    if (missingFolders)
        operations.ferloCreateDirectoryAtURL(base, true);
    ComVantorel_FerloRemoteUpload upload(operations);
    if (!upload.upload(file->path(), isFolder, target, structure != noFolderStructure, replaced, nextTarget))
        return failed();
    // The event carries the local name and folder, also when the upload was stored under a
    // numbered name.
    reportFileEvent("File uploaded", "%@ uploaded from folder %@ to server %@.", objects, file);
    return true;
}
