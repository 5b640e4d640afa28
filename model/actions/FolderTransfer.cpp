#include "model/actions/FolderTransfer.h"

#include "model/actions/ActionPaths.h"
#include "model/actions/FolderAsFound.h"

#include "model/engine/CopyDestinationNotes.h"
#include "model/engine/RuleEngine.h"
#include "model/files/ConcreteFolder.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include <algorithm>
#include <typeinfo>

using Action = ComVantorel_FerloAction;
using Kind = ComVantorel_FerloFolderTransfer::Kind;

namespace {

// The event and error texts of one kind.
struct Wording {
    const char* failed;
    const char* sameFolder;
    const char* done;
    const char* doneFormat;
    const char* transferFailed;
};

const Wording& wordingOf(Kind kind)
{
    static const Wording move{"Move failed", "Could not move %@. Source and destination are the same.", "File moved",
                              "%@ moved from folder %@ to folder %@.",
                              "Could not move file %@ from folder %@ to folder %@."};
    static const Wording copy{"Copy failed", "Could not copy file: %@. Source and destination are the same.",
                              "File copied", "%@ copied from folder %@ to folder %@.",
                              "Could not copy file %@ from folder %@ to folder %@"};
    return kind == Kind::move ? move : copy;
}

// A duplicate was found: a move sends its source to the Trash, a copy does nothing.
bool settleDuplicate(Kind kind, const Action::FilePtr& file, platform::Dictionary* runDictionary)
{
    if (kind == Kind::copy) {
        Action::reportSingleFileEvent("File copied", "File %@ is a dupe of file at destination and is not being copied.",
                                      file);
        Action::setRunFlag(runDictionary, Action::stopKey);
        return true;
    }
    platform::Error error;
    if (!pemmetThreadSafeManager().pemmetRecyclePath(file->path(), &error))
        return Action::reportFileError("Move failed", "Could not throw away source file %@.", file, runDictionary);
    Action::reportSingleFileEvent("File moved", "File %@ is a dupe of file at destination. Moving to Trash.", file);
    Action::setRunFlag(runDictionary, Action::stopKey);
    return true;
}

// The one look at a concrete folder that stands where it stood (see
// AliasedFolder::lookInPlace); none for the other kinds, asked as usual.
std::optional<ComVantorel_PemmetFileAlias::InPlace> lookInPlace(const ComVantorel_FerloFolder& folder)
{
    if (typeid(folder) != typeid(ComVantorel_FerloConcreteFolder))
        return std::nullopt;
    return static_cast<const ComVantorel_FerloConcreteFolder&>(folder).lookInPlace();
}

// Whether the folder whose attributes are `folder` lies on the file system
// of the item, as the item's attributes tell (read by the walk, or now).
bool onFileSystemOf(ComVantorel_FerloFileData& file, const struct statx& folder)
{
    const std::optional<ComVantorel_FerloFileData::PosixAttributes> item = file._posixAttributes();
    // The file data keeps the device as (major << 32 | minor).
    return item && item->device == ((quint64(folder.stx_dev_major) << 32) | folder.stx_dev_minor);
}

// The destination as the event shows it: the folder, as the look found it
// when there was one.
platform::Value shownFolder(const std::shared_ptr<ComVantorel_FerloFolder>& folder,
                            const std::optional<ComVantorel_PemmetFileAlias::InPlace>& look)
{
    if (!look)
        return platform::Value(platform::ObjectPtr(folder));
    return platform::Value(platform::ObjectPtr(std::make_shared<ComVantorel_FerloFolderAsFound>(folder, look->path)));
}

// Whether a move may try the item's name in the destination folder before
// the destination check: when a free name leaves that check nothing to do
// (no folder below the destination to make, no other name whose item could
// make the file a duplicate).
bool takesNameFirst(const QString& name, bool intoFolderItself, bool throwAwayDupes)
{
    if (!intoFolderItself)
        return false;
    if (!throwAwayDupes)
        return true;
    const QStringList originals = ComVantorel_FerloRuleEngine::originalFilenamesForDupeFileName(name, ~quint32(0));
    return std::all_of(originals.cbegin(), originals.cend(), [&name](const QString& original) { return original == name; });
}

// The report of a destination check that did not answer destinationReady.
bool refuse(int check, Kind kind, const Action::FilePtr& file, const QString& target,
            platform::Dictionary* runDictionary)
{
    const Wording& words = wordingOf(kind);
    switch (check) {
    case Action::destinationNotCreated:
        return Action::reportFileError(words.failed, "Failed to create folder %@.", file, runDictionary,
                                       platform::Array{target});
    case Action::destinationIsSource:
        return Action::reportFileError(words.failed, words.sameFolder, file, runDictionary);
    case Action::destinationHoldsDuplicate:
        return settleDuplicate(kind, file, runDictionary);
    case Action::existingNotRecycled:
        return Action::reportFileError(words.failed, "Could not throw away existing file/folder at destination %@.",
                                       file, runDictionary, platform::Array{target});
    default:
        return Action::reportFileError(words.failed, "Could not generate unique name at destination %@.", file,
                                       runDictionary, platform::Array{ComVantorel_FerloActionPaths::parentPath(target)});
    }
}

// The move or copy to *target once the destination check let it go.
// `freeName`: keep both (and the Trash), where a name taken meanwhile only
// means another name.
bool transfer(Kind kind, const Action::FilePtr& file, QString* target, bool freeName,
              const std::optional<ComVantorel_PemmetFileAlias::InPlace>& look)
{
    if (kind == Kind::copy) {
        file->savePath();
        return freeName ? Action::_completelyCopyFileToFreeName(file, target) : Action::_completelyCopyFile(file, *target);
    }
    // Into the folder looked at, not into one the folder structure added below it.
    const bool within = look && ComVantorel_FerloActionPaths::parentPath(*target) == look->path
                        && onFileSystemOf(*file, look->attributes);
    return freeName ? Action::_completelyMoveFileToFreeName(file, target, within)
                    : Action::_completelyMoveFile(file, *target, within);
}

} // namespace

bool ComVantorel_FerloFolderTransfer::execute(const Action& action, Kind kind, const Action::FilePtr& file,
                                              platform::Dictionary* runDictionary)
{
    const Wording& words = wordingOf(kind);
    const platform::Dictionary options = action.options();
    const quint64 replaceExisting = quint64(options.value(Action::replaceExistingKey).toInteger());
    const bool throwAwayDupes = options.value(Action::throwAwayDupesKey).toBool();
    const quint64 folderStructure = quint64(options.value(Action::keepFolderStructureKey).toInteger());
    const QString sourcePath = file->path();
    const QString sourceDirectory = ComVantorel_FerloActionPaths::parentPath(sourcePath);

    const std::shared_ptr<ComVantorel_FerloFolder> chosen = action.destinationFolder();
    if (!chosen)
        return Action::reportFileError(words.failed, "Failed to create folder %@.", file, runDictionary,
                                       platform::Array{QString()});
    // Mostly the folder stands where it stood: one look answers whether it
    // is reachable, where it is and that it is a folder.
    const std::optional<ComVantorel_PemmetFileAlias::InPlace> look = lookInPlace(*chosen);
    // A concrete folder (all that is looked at) is never the Trash.
    const bool isTrash = !look && chosen->isEqual(*ComVantorel_FerloFolder::trashFolder());
    if (!look && !chosen->isAccessible())
        return Action::reportUnavailableDestination(*chosen, words.failed, runDictionary);
    const std::shared_ptr<ComVantorel_FerloFolder> folder = look ? chosen : Action::resolvedFolder(chosen, file);
    // A folder's path follows its alias at each reading: read once.
    QString target = look ? look->path : folder ? folder->path() : QString();
    if (target.isEmpty())
        return Action::reportUnavailableDestination(*chosen, words.failed, runDictionary);

    const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    // The name the item has at its destination: its own, unless another
    // had to be taken there.
    QString placedName = name;
    bool done = false;
    if (kind == Kind::move && look && !isTrash
        && takesNameFirst(name, folderStructure == Action::noFolderStructure, throwAwayDupes)) {
        // Where nothing holds the name, nothing is to be decided first: the
        // move is tried straight away (it never replaces what stands there)
        // and only a taken name goes through the destination check below.
        target = ComVantorel_FerloActionPaths::joined(look->path, name);
        bool taken = false;
        done = Action::_completelyMoveFileUnlessTaken(file, target, &taken, onFileSystemOf(*file, look->attributes));
        if (!done && !taken)
            return Action::reportFileError(words.failed, words.transferFailed, file, runDictionary,
                                           platform::Array{name, sourceDirectory, target});
        if (!done)
            target = look->path;
    }
    // A copy that an earlier run made before it was cut short is this
    // copy: taken before the destination check, which would take it for
    // another item (to keep beside, replace or skip). The Trash names its
    // items itself: no copy into it is noted.
    const std::shared_ptr<ComVantorel_FerloCopyDestinationNotes> notes =
        kind == Kind::copy && !isTrash ? ComVantorel_FerloCopyDestinationNotes::inRunDictionary(runDictionary) : nullptr;
    if (notes) {
        const QString earlier = Action::_adoptEarlierCopy(file, target, folderStructure, notes->earlier());
        if (!earlier.isEmpty()) {
            notes->claim(earlier);
            placedName = ComVantorel_FerloActionPaths::lastComponent(earlier);
            done = true;
        }
    }
    if (!done) {
        platform::Error error;
        const int check = Action::_processMoveCopyOptions(file, &target, throwAwayDupes, replaceExisting,
                                                          folderStructure, isTrash, &error,
                                                          look ? &look->attributes : nullptr);
        if (check != Action::destinationReady)
            return refuse(check, kind, file, target, runDictionary);
        if (notes && !notes->note(target)) {
            PemmetLog(QStringLiteral("%1 is not copied to %2: where the copy goes could not be noted first.")
                          .arg(file->path(), target));
            return false;
        }
        done = transfer(kind, file, &target, isTrash || replaceExisting == Action::keepBothItems, look);
        if (!done)
            return Action::reportFileError(words.failed, words.transferFailed, file, runDictionary,
                                           platform::Array{name, sourceDirectory, target});
        const QString placed = file->path();
        placedName = placed.mid(placed.lastIndexOf(QLatin1Char('/')) + 1);
    }

    Action::reportFileEvent(words.done, words.doneFormat,
                            platform::Array{placedName, sourceDirectory, shownFolder(folder, look)}, file);
    Action::setRunFlag(runDictionary, Action::trackOutputFileKey);
    Action::setRunFlag(runDictionary, kind == Kind::move ? Action::fileChangedKey : Action::dirtyKey);
    return true;
}

void ComVantorel_FerloFolderTransfer::upgradeLegacyOption(Action& action)
{
    if (action.option() && action.options().value(Action::throwAwayDupesKey).isNull())
        action.options().setValue(Action::throwAwayDupesKey, true);
}
