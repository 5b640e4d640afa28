/*
 * Sorts an item into a subfolder of its own folder, whose path is built from a token pattern split
 * into levels. A level with a wildcard must match an existing folder; other levels are rendered as
 * text and created when needed. The steps run in a fixed order: counter session, relative path,
 * folders, conflict options, move, counter commit, and last the final name of a parked folder.
 * Early returns rely on the destructors of the lock and the parked folder's undo to clean up.
 */
#include "model/actions/CreateFolderAction.h"

#include "model/actions/ActionPaths.h"
#include "model/actions/CounterLock.h"
#include "model/actions/RenameAction.h"
#include "model/files/FileData.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/FormatContext.h"
#include "model/tokens/MatchToken.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/files/ParkedFolder.h"
#include "platform/files/SafeRename.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

using Action = ComVantorel_FerloAction;
using Paths = ComVantorel_FerloActionPaths;

namespace {

const char* const failedTitle = "Sorting into subfolder failed";

bool isToken(const platform::Value& element, const QString& name)
{
    const auto token = element.as<ComVantorel_FerloFormatToken>();
    return token && token->name() == name;
}

// Splits the pattern at its "pathSeparator" tokens and drops empty levels, so leading, trailing or
// doubled separators do no harm: [A, sep, sep, B] first gives [A], [], [B] and then [A], [B].
QList<platform::Array> levelsOf(const platform::Array& pattern)
{
    QList<platform::Array> levels{platform::Array()};
    for (const platform::Value& element : pattern) {
        if (isToken(element, QStringLiteral("pathSeparator")))
            levels.append(platform::Array());
        else
            levels.last().append(element);
    }
    QList<platform::Array> filled;
    for (const platform::Array& level : levels)
        if (!level.isEmpty())
            filled.append(level);
    return filled;
}

// A single "anything" token makes the whole level a search for an existing folder instead of a
// name to create.
bool hasWildcard(const platform::Array& level)
{
    for (const platform::Value& element : level)
        if (element.as<ComVantorel_FerloMatchToken>() && isToken(element, ComVantorel_FerloMatchToken::anythingName))
            return true;
    return false;
}

// The first folder in `folder` whose name matches the level; its name as on disk.
std::optional<QString> matchingFolder(const QString& folder, const platform::Array& level, const Action::FilePtr& file)
{
    ComVantorel_FerloFormatContext context;
    context.value = platform::Value(file);
    context.options = ComVantorel_FerloCreateFolderAction::renderingOptions;
    // The expression and the folder names below are both brought to decomposed form, so an
    // accented letter matches whether the disk stores it as one character or as a letter with a
    // combining mark.
    const QString expression = ComVantorel_FerloMatchToken::patternStringFromTokens(level, context)
                                   .normalized(QString::NormalizationForm_D);
    const QRegularExpression regex(expression, QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption
                                                   | QRegularExpression::UseUnicodePropertiesOption);
    if (!regex.isValid()) {
        PemmetLog(QStringLiteral("Could not create regex: %1").arg(regex.errorString()));
        return std::nullopt;
    }
    const QDir listing(folder);
    if (!listing.exists()) {
        PemmetLog(QStringLiteral("Could not get contents of directory %1: it cannot be read").arg(folder));
        return std::nullopt;
    }
    // Sorting by name makes the choice repeatable when several folders match; hidden folders take
    // part too.
    for (const QString& name : listing.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString decomposed = name.normalized(QString::NormalizationForm_D);
        // Anchoring at offset 0 demands a match from the first character of the name; how far it
        // must reach is up to the expression. The name is returned as listed, not decomposed, so
        // that the path built from it is the one on disk.
        if (regex.match(decomposed, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                .hasMatch())
            return name;
    }
    return std::nullopt;
}

// The folders along `relative` below `folder`, each as a full path.
platform::Array foldersAlong(const QString& folder, const QString& relative)
{
    // Collects every level, not just the last: folder "/d" with "A/B" gives "/d/A" and "/d/A/B".
    platform::Array paths;
    QString path = folder;
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path = Paths::joined(path, component);
        paths.append(path);
    }
    return paths;
}

// A folder parked under a free name is undone on every way out but the one
// that gives it its final name.
struct ParkedFolderUndo {
    QString path;
    platform::FileOperationJournal::Intent intent;

    // An empty path means nothing is parked, or that the folder has its final name; the success
    // path clears it to switch the undo off.
    ~ParkedFolderUndo()
    {
        if (!path.isEmpty())
            platform::ParkedFolder::discard(path, &intent);
    }
};

} // namespace

void ComVantorel_FerloCreateFolderAction::registerKind()
{
    registerKindClass<ComVantorel_FerloCreateFolderAction>(QStringLiteral("createfolder"));
}

// Renders the pattern into a path relative to root without creating anything. There are three
// outcomes besides a usable path: nullopt with *unusable set when a rendered name cannot be a file
// name, nullopt with it untouched when a wildcard level finds no folder, and "" when the pattern
// renders to nothing. A wildcard level is searched below the components found so far, so those
// folders must already exist for it to match.
std::optional<QString> ComVantorel_FerloCreateFolderAction::_pathFromRoot(const QString& root,
                                                                          const platform::Array& pattern,
                                                                          const FilePtr& file, QString* unusable)
{
    QStringList components;
    for (const platform::Array& level : levelsOf(pattern)) {
        if (hasWildcard(level)) {
            const std::optional<QString> found =
                matchingFolder(Paths::joined(root, components.join(QLatin1Char('/'))), level, file);
            if (!found)
                return std::nullopt;
            components << *found;
            continue;
        }
        // Path tokens render "/a/b/" in path mode: one level may be several folders.
        const QString text = ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(
                                 level, platform::Value(file), renderingOptions)
                                 .normalized(QString::NormalizationForm_C);
        // Skipping empty parts turns "/2024/05/" into the components "2024" and "05".
        for (const QString& component : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (!isUsableFileName(component)) {
                if (unusable)
                    *unusable = component;
                return std::nullopt;
            }
            components << component;
        }
    }
    return components.join(QLatin1Char('/'));
}

bool ComVantorel_FerloCreateFolderAction::executeWithObject(const FilePtr& file, platform::Dictionary* runDictionary)
{
    const QString itemPath = file->path();
    const QString folder = Paths::parentPath(itemPath);
    const QString name = Paths::lastComponent(itemPath);
    const platform::Dictionary opts = options();
    const quint64 replaceExisting = quint64(opts.value(replaceExistingKey).toInteger());
    const bool throwAwayDupes = opts.value(throwAwayDupesKey).toBool();
    const platform::Array pattern = parameter().toArray();
    ComVantorel_FerloCounterLock lock;
    platform::Error counterError;
    // The session must start before the pattern is rendered, because counter tokens draw on it.
    // Patterns without a counter skip the lock, so they never wait for another process.
    if (ComVantorel_FerloRenameAction::usesCounter(pattern) && !lock.begin(file, folder, &counterError))
        return ComVantorel_FerloCounterLock::reportRefusal(failedTitle, file, counterError, runDictionary);

    QString unusable;
    const std::optional<QString> relative = _pathFromRoot(folder, pattern, file, &unusable);
    // A null string means no component was refused. A refused component is never empty, since
    // empty parts are skipped, so the two failures can be told apart.
    if (!relative && !unusable.isNull())
        return reportFileError(failedTitle, "Failed to create folder %@.", file, runDictionary,
                               platform::Array{unusable});
    if (!relative)
        return reportFileError(failedTitle, "Could not find a matching destination folder.", file, runDictionary,
                               platform::Array{platform::Value(file)});
    // An empty path would make the item's own folder the destination.
    if (relative->isEmpty())
        return reportFileError(failedTitle, "Could not move %@. Source and destination are the same.", file,
                               runDictionary);

    // A first folder named like the item itself is made under a temporary name.
    const QString first = relative->section(QLatin1Char('/'), 0, 0);
    // Example: the item "/d/Photos" with the pattern result "Photos/2024" needs a folder at the
    // very path the item occupies. The folder is made under a free name, say "/d/tmp", the item
    // moves to "/d/tmp/2024/Photos", and "/d/tmp" then becomes "/d/Photos".
    const QString finalFirst = Paths::joined(folder, first);
    ParkedFolderUndo undo;
    // A reference, so it follows undo.path: it is empty unless a folder was parked, and empty
    // again once the undo is cleared.
    const QString& parked = undo.path;
    QString destination = Paths::joined(folder, *relative);
    if (Paths::isSameItem(finalFirst, itemPath)) {
        // Made under a free name at once, so that no other item can take it meanwhile.
        platform::Error parkError;
        undo.path = platform::ParkedFolder::create(folder, name, finalFirst, &undo.intent, &parkError);
        if (parked.isEmpty())
            return reportFileError(failedTitle, "Failed to create folder %@.", file, runDictionary,
                                   platform::Array{*relative});
        destination = Paths::joined(parked, relative->section(QLatin1Char('/'), 1));
    }
    if (!QDir().mkpath(destination)) {
        file->setLastError(platform::posixError(errno, QStringLiteral("Creating folder %1").arg(destination)));
        return reportFileError(failedTitle, "Failed to create folder %@.", file, runDictionary,
                               platform::Array{*relative});
    }

    // Goes in as the destination folder; from here on it serves as the full path the item is to
    // have there.
    QString target = destination;
    platform::Error error;
    switch (_processMoveCopyOptions(file, &target, throwAwayDupes, replaceExisting, noFolderStructure, false, &error)) {
    case destinationReady:
        break;
    case destinationNotCreated:
        return reportFileError(failedTitle, "Failed to create folder %@.", file, runDictionary,
                               platform::Array{*relative});
    case destinationIsSource:
        return reportFileError(failedTitle, "Could not move %@. Source and destination are the same.", file,
                               runDictionary);
    case destinationHoldsDuplicate:
        // The duplicate stays and the source goes to the Trash. The return skips commit(), so no
        // counter number is used up, and "Stop" is set because the item is gone from its place.
        if (!pemmetThreadSafeManager().pemmetRecyclePath(itemPath, &error))
            return reportFileError(failedTitle, "Could not throw away source file %@.", file, runDictionary);
        reportSingleFileEvent("File moved into subfolder", "File %@ is a dupe of file at destination. Moving to Trash.",
                              file);
        setRunFlag(runDictionary, stopKey);
        return true;
    case existingNotRecycled:
        return reportFileError(failedTitle, "Could not throw away existing file/folder at destination %@.", file,
                               runDictionary, platform::Array{target});
    default:
        return reportFileError(failedTitle, "Could not generate unique name at destination %@.", file, runDictionary,
                               platform::Array{Paths::parentPath(target)});
    }

    // Keeping both items needs a free name, and another process may take the chosen one before the
    // move; this variant gets the address of target so that it can settle on another name.
    const bool moved = replaceExisting == keepBothItems ? _completelyMoveFileToFreeName(file, &target)
                                                        : _completelyMoveFile(file, target);
    if (!moved)
        return reportFileError(failedTitle, "Could not move file %@ to subfolder %@.", file, runDictionary,
                               platform::Array{platform::Value(file), *relative});
    // Committed only now that the item has moved: each earlier return leaves the stored counter as
    // it was. It comes before the parked folder's rename, so a failure there still uses up the
    // number.
    lock.commit();

    if (!parked.isEmpty()) {
        // Possible only after the move, since until then the item itself holds the final name.
        if (!platform::SafeRename::rename(parked, finalFirst, &error)) {
            PemmetLog(QStringLiteral("DEBUG: Could not rename folder %1: %2").arg(parked, error.description));
            file->setLastError(error);
            return reportFileError(failedTitle, "Failed to create folder %@.", file, runDictionary,
                                   platform::Array{*relative});
        }
        // The file data still points into the parked folder, whose path has just gone. The last
        // component is taken from the file data because the move may have chosen another name:
        // "/d/tmp/2024/Photos 2" becomes "/d/Photos/2024/Photos 2".
        file->setURL(QUrl::fromLocalFile(
            Paths::joined(Paths::joined(folder, *relative), Paths::lastComponent(file->path()))));
        // Must follow the successful rename; otherwise the undo would try to discard the parked
        // path on return.
        undo.path.clear();
    }

    reportFileEvent("File moved into subfolder", "%@ sorted from folder %@ to subfolder %@.",
                    platform::Array{platform::Value(file), folder, *relative}, file);
    // The list holds each folder along the relative path, whether it was made now or existed
    // before.
    if (runDictionary) {
        // Beside what earlier actions noted (a script's backup), or the
        // rule would meet that again as new.
        for (const platform::Value& created : foldersAlong(folder, *relative))
            appendToRunList(runDictionary, createdPathsKey, created);
        setRunFlag(runDictionary, trackOutputFileKey);
        setRunFlag(runDictionary, fileChangedKey);
    }
    return true;
}
