// The services that several action kinds share: the destination check of
// moves and copies, the complete move and copy with the comment, the import
// time-out, and the reporting through the run's event logger.

#include "model/actions/Action.h"
#include "model/actions/ActionPaths.h"

#include "model/engine/EventLogger.h"
#include "model/engine/RuleEngine.h"
#include "model/files/Common.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/files/String.h"

#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/FerloException.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/ContentComparison.h"
#include "platform/files/FileAnnotations.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/UniqueName.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>

using Action = ComVantorel_FerloAction;
using FilePtr = Action::FilePtr;

namespace {

using Paths = ComVantorel_FerloActionPaths;

// How often a keep-both transfer takes another name after losing the one it
// picked to someone else; each try needs a new item to appear in between.
constexpr int maxNameRaces = 64;

bool contentsEqual(const QString& first, const QString& second)
{
    platform::Error error;
    const std::optional<bool> equal = platform::ContentComparison::contentsEqual(first, second, &error);
    if (!equal)
        PemmetLog(QStringLiteral("Could not compare %1 with %2: %3").arg(first, second, error.description));
    return equal.value_or(false);
}

// The destination extended by the folder structure the option asks for.
QString withFolderStructure(const QString& destination, const FilePtr& source, quint64 option)
{
    switch (option) {
    case Action::enclosingFolderName:
        return Paths::joined(destination, Paths::lastComponent(source->directoryPath()));
    case Action::pathBelowWatchedFolder: {
        const std::optional<QString> below =
            pemmetPathFromAncestor(source->directoryPath(), source->watchedDirectoryPath());
        return below && !below->isEmpty() ? Paths::joined(destination, *below) : destination;
    }
    case Action::fullEnclosingPath: {
        const QString directory = source->directoryPath();
        return directory == QLatin1String("/") ? destination : Paths::joined(destination, directory.mid(1));
    }
    default:
        return destination;
    }
}

bool makeFolders(const QString& path, platform::Error* error)
{
    struct stat status;
    if (::stat(platform::NativePath::encode(path).constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        return platform::fail(error, platform::posixError(ENOTDIR, QStringLiteral("Creating folder %1").arg(path)));
    }
    if (QDir().mkpath(path))
        return true;
    return platform::fail(error, platform::posixError(errno ? errno : EACCES,
                                                      QStringLiteral("Creating folder %1").arg(path)));
}

// The folder of `target` is the items folder of a Trash directory of the
// user. Asked before every transfer: a folder not named "files" is told
// from the text alone.
bool isInTrashItemsFolder(const QString& target)
{
    const QStringView path(target);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView parent = path.left(std::max<qsizetype>(slash, 0));
    if (slash <= 0 || parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1) != QLatin1String("files"))
        return false;
    const QString folder = parent.toString();
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    for (const platform::TrashDirectory& trash : info->trash().trashDirectories(nullptr))
        if (Paths::isSameItem(trash.filesPath(), folder))
            return true;
    return false;
}

enum class TransferKind { move, copy };

// One try: answers where the item now is, or "" with *error.
QString transferOnce(const QString& source, const QString& target, TransferKind kind, platform::Error* error)
{
    // Into the Trash, an item (or its copy) is trashed, with the info file
    // that lets trash clients list and restore it.
    if (isInTrashItemsFolder(target)) {
        const platform::Trash& trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trash();
        return kind == TransferKind::move ? trash.moveToTrash(source, error) : trash.copyToTrash(source, error);
    }
    const bool done = kind == TransferKind::move ? pemmetThreadSafeManager().pemmetMovePath(source, target, error)
                                                 : pemmetThreadSafeManager().pemmetCopyPath(source, target, error);
    return done ? target : QString();
}

// The comment to carry along; none when it cannot be read.
QString commentOf(const FilePtr& file)
{
    if (std::optional<QString> plain = file->plainFinderComment())
        return *std::move(plain);
    try {
        const auto comment = file->finderComment();
        return comment ? comment->stringValue() : QString();
    } catch (const platform::FerloException&) {
        return QString();
    }
}

// Puts the comment on the item the file data now stands for, unless it is
// there already (a move keeps extended attributes; a rewrite would only
// change the stored form of the text).
void carryComment(const FilePtr& file, const QString& comment)
{
    if (comment.isEmpty())
        return;
    const QString path = file->path();
    platform::Error error;
    const std::optional<QString> present = platform::FileAnnotations::comment(path, &error);
    if (present && present->normalized(QString::NormalizationForm_D) == comment) {
        file->setFinderComment(comment);
        return;
    }
    if (pemmetThreadSafeManager().pemmetSetFinderComment(comment, path, &error)) {
        file->setFinderComment(comment);
        return;
    }
    // The item is at its new place: that stands, and the user learns that
    // the comment stayed behind.
    PemmetLog(QStringLiteral("Could not set the comment of %1: %2").arg(path, error.description));
    if (const auto logger = Action::eventLogger())
        logger->logEvent(ComVantorel_FerloEventLogger::errorEvent, Action::localizedString("Comment not kept"),
                         Action::localizedString("Could not set the comment of %@."), platform::Array{path},
                         platform::Value(path));
}

// Whether a move of `file` to `target` may go without the comment: see
// Action::_completelyMoveFile.
bool keepsComment(const FilePtr& file, const QString& target, TransferKind kind, bool withinFileSystem)
{
    if (kind != TransferKind::move)
        return false;
    if (withinFileSystem)
        return true;
    // The folder spelled as the source's: the same folder (a rename in place).
    const QString source = file->path();
    const QStringView folder = QStringView(source).left(source.lastIndexOf(QLatin1Char('/')) + 1);
    return !folder.isEmpty() && target.startsWith(folder) && target.indexOf(QLatin1Char('/'), folder.size()) < 0;
}

// What a transfer does when its target name is taken (EEXIST).
enum class WhenTaken {
    fail,         // a failure, logged and stored on the file data
    takeFreeName, // another unique name in the target's folder, until one is free
    tellCaller,   // no failure: *taken is set, nothing is logged or stored
};

bool completeTransfer(const FilePtr& file, QString* target, TransferKind kind, WhenTaken whenTaken,
                      bool withinFileSystem = false, bool* taken = nullptr)
{
    const QString comment = keepsComment(file, *target, kind, withinFileSystem) ? QString() : commentOf(file);
    const QString source = file->path();
    platform::Error error;
    QString placed;
    for (int race = 0; placed.isEmpty(); ++race) {
        placed = transferOnce(source, *target, kind, &error);
        if (!placed.isEmpty() || !platform::SafeRename::isTargetExisting(error))
            break;
        if (whenTaken == WhenTaken::tellCaller) {
            *taken = true;
            return false;
        }
        if (whenTaken != WhenTaken::takeFreeName || race >= maxNameRaces)
            break;
        const QString folder = Paths::parentPath(*target);
        const QString name = pemmetThreadSafeManager().pemmetUniqueNameInDirectory(folder, Paths::lastComponent(*target), &error);
        if (name.isEmpty())
            break;
        *target = Paths::joined(folder, name);
    }
    if (placed.isEmpty()) {
        PemmetLog((kind == TransferKind::move ? QStringLiteral("Error moving file from %1 to %2: %3")
                                              : QStringLiteral("Error copying file from %1 to %2: %3"))
                      .arg(source, *target, error.description));
        file->setLastError(error);
        return false;
    }
    *target = placed;
    file->setLocalPath(placed);
    carryComment(file, comment);
    return true;
}

} // namespace

// ---- Destination check -------------------------------------------------------------

int Action::_processMoveCopyOptions(const FilePtr& source, QString* destination, bool preventDupe,
                                   quint64 replaceExisting, quint64 folderStructureOption, bool isTrash,
                                   platform::Error* error, const struct statx* destinationLook)
{
    QString folder = *destination;
    if (!isTrash)
        folder = withFolderStructure(folder, source, folderStructureOption);
    // The caller's look was of the folder itself, not of one below it.
    const bool looked = destinationLook && folder == *destination;
    *destination = folder;
    if (!looked && !makeFolders(folder, error))
        return destinationNotCreated;

    const QString name = Paths::lastComponent(source->path());
    QString target = Paths::joined(folder, name);
    *destination = target;
    // The source's own folder holds the source under this very name: a free
    // name tells that the folder is another without looking at both
    // folders (a source gone meanwhile then fails its move instead).
    if (Paths::exists(target)) {
        platform::Error sameError;
        if (pemmetThreadSafeManager().pemmetIsSameFile(source->directoryPath(), folder, &sameError).value_or(false)) {
            *destination = folder;
            return destinationIsSource;
        }
        // The source itself under this name (a hard link, or a volume that
        // ignores case): neither a duplicate to trash nor an item to replace.
        if (Paths::isSameItem(source->path(), target))
            return destinationIsSource;
        bool unique = isTrash;
        if (!isTrash) {
            if (replaceExisting == skipExistingItem || (preventDupe && contentsEqual(source->path(), target)))
                return destinationHoldsDuplicate;
            if (replaceExisting == keepBothItems)
                unique = true;
            else if (replaceExisting == replaceExistingItem) {
                if (!pemmetThreadSafeManager().pemmetRecyclePath(target, error)) {
                    PemmetLog(QStringLiteral("Failed to recycle original at %1.").arg(target));
                    return existingNotRecycled;
                }
                return destinationReady;
            } else {
                return destinationReady;
            }
        }
        if (unique) {
            const QString free = pemmetThreadSafeManager().pemmetUniqueNameInDirectory(folder, name, error);
            if (free.isEmpty())
                return noUniqueName;
            *destination = Paths::joined(folder, free);
        }
        return destinationReady;
    }
    if (preventDupe) {
        const QStringList originals = ComVantorel_FerloRuleEngine::originalFilenamesForDupeFileName(name, ~quint32(0));
        for (const QString& original : originals) {
            const QString candidate = Paths::joined(folder, original);
            if (original != name && Paths::exists(candidate) && contentsEqual(source->path(), candidate))
                return destinationHoldsDuplicate;
        }
    }
    return destinationReady;
}

// ---- Complete move and copy -------------------------------------------------------------

bool Action::_completelyMoveFile(const FilePtr& file, const QString& target, bool withinFileSystem)
{
    QString placed = target;
    return completeTransfer(file, &placed, TransferKind::move, WhenTaken::fail, withinFileSystem);
}

bool Action::_completelyMoveFileUnlessTaken(const FilePtr& file, const QString& target, bool* taken,
                                            bool withinFileSystem)
{
    *taken = false;
    QString placed = target;
    return completeTransfer(file, &placed, TransferKind::move, WhenTaken::tellCaller, withinFileSystem, taken);
}

bool Action::_completelyCopyFile(const FilePtr& file, const QString& target)
{
    QString placed = target;
    return completeTransfer(file, &placed, TransferKind::copy, WhenTaken::fail);
}

bool Action::_completelyMoveFileToFreeName(const FilePtr& file, QString* target, bool withinFileSystem)
{
    return completeTransfer(file, target, TransferKind::move, WhenTaken::takeFreeName, withinFileSystem);
}

bool Action::_completelyCopyFileToFreeName(const FilePtr& file, QString* target)
{
    return completeTransfer(file, target, TransferKind::copy, WhenTaken::takeFreeName);
}

QString Action::_adoptEarlierCopy(const FilePtr& file, const QString& destination, quint64 folderStructureOption,
                                  const QStringList& earlier)
{
    if (earlier.isEmpty())
        return QString();
    const QString folder = withFolderStructure(destination, file, folderStructureOption);
    const QString source = file->path();
    for (const QString& target : earlier) {
        // In the folder this copy goes to; the file itself is no copy of it
        // (a hard link, or the same item reached again).
        if (Paths::joined(folder, Paths::lastComponent(target)) != target || !Paths::exists(target)
            || Paths::isSameItem(source, target) || !contentsEqual(source, target))
            continue;
        PemmetLog(QStringLiteral("%1 was copied to %2 by a run cut short: not copying it again.").arg(source, target));
        const QString comment = commentOf(file);
        file->savePath();
        file->setLocalPath(target);
        carryComment(file, comment);
        return target;
    }
    return QString();
}

bool Action::isUsableFileName(const QString& name)
{
    return platform::NativePath::checkNewName(name, nullptr);
}

// ---- Import time-out ------------------------------------------------------------------

qint64 Action::importTimeoutForSize(quint64 bytes, const platform::Value& rate)
{
    constexpr double defaultRate = 80;
    double perGigabyte = defaultRate;
    if (rate.isNumber() && rate.toReal() >= 1)
        perGigabyte = rate.toReal();
    const qint64 seconds = std::max<qint64>(qint64(double(bytes) / 1e9 * perGigabyte), 60);
    return seconds * 60;
}

qint64 Action::_importTimeoutForFile(const FilePtr& file)
{
    const platform::Value rate = ComVantorel_FerloCommon::preferences()->value(QStringLiteral("ImportTimeout"));
    return importTimeoutForSize(file ? file->size() : 0, rate);
}

// ---- Run dictionary and reporting ----------------------------------------------------

void Action::setRunFlag(platform::Dictionary* runDictionary, const QString& key)
{
    if (runDictionary)
        runDictionary->setValue(key, true);
}

void Action::appendToRunList(platform::Dictionary* runDictionary, const QString& key, const platform::Value& value)
{
    if (!runDictionary)
        return;
    platform::Array values = runDictionary->value(key).toArray();
    if (!runDictionary->value(key).isArray())
        runDictionary->setValue(key, values);
    if (!values.contains(value))
        values.append(value);
}

bool Action::runFlag(const platform::Dictionary* runDictionary, const QString& key)
{
    return runDictionary && runDictionary->value(key).toBool();
}

QString Action::localizedString(const char* english)
{
    // Every event asks for its title and format, and the answer cannot
    // change while actions run (the programs that run them install no
    // translator), so each text is looked up once per thread. Texts are
    // told apart by what they say, not where they lie: a caller may pass a
    // buffer it fills anew.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    thread_local std::unordered_map<std::string, QString, TextHash, std::equal_to<>> known;
    if (!english)
        return QCoreApplication::translate("Ferlo", english);
    const std::string_view text(english);
    if (const auto found = known.find(text); found != known.end())
        return found->second;
    return known.emplace(std::string(text), QCoreApplication::translate("Ferlo", english)).first->second;
}

bool Action::reportFileError(const char* title, const char* descriptionFormat, const FilePtr& file,
                             platform::Dictionary* runDictionary, const platform::Array& objects)
{
    const QString localTitle = localizedString(title);
    const QString format = localizedString(descriptionFormat);
    const platform::Array shown = objects.isEmpty() ? platform::Array{platform::Value(file)} : objects;
    const auto logger = eventLogger();
    if (!logger) {
        PemmetLog(QStringLiteral("[Error] %1: %2")
                      .arg(localTitle, ComVantorel_FerloEventLogger::_formatString(format, shown, true)));
        return false;
    }
    if (logger->logFileErrorEventWithTitle(localTitle, format, file, shown))
        setRunFlag(runDictionary, dirtyKey);
    return false;
}

void Action::reportFileEvent(const char* title, const char* descriptionFormat, const platform::Array& objects,
                             const FilePtr& file)
{
    const QString localTitle = localizedString(title);
    const QString format = localizedString(descriptionFormat);
    if (const auto logger = eventLogger()) {
        // The file is the target of a notification only: without a notifier
        // to post one, no value is made of it.
        logger->logEvent(ComVantorel_FerloEventLogger::fileEvent, localTitle, format, objects,
                         logger->hasNotifier() ? platform::Value(file) : platform::Value());
    } else {
        PemmetLog(QStringLiteral("[File Event] %1: %2")
                      .arg(localTitle, ComVantorel_FerloEventLogger::_formatString(format, objects, true)));
    }
}

void Action::reportSingleFileEvent(const char* title, const char* descriptionFormat, const FilePtr& file)
{
    reportFileEvent(title, descriptionFormat, platform::Array{platform::Value(file)}, file);
}

bool Action::reportUnavailableDestination(const ComVantorel_FerloFolder& destination, const char* title,
                                          platform::Dictionary* runDictionary)
{
    const QString path = destination.path();
    if (!path.isEmpty())
        _addPathToUnavailablePaths(path, runDictionary);
    // Recorded on the destination, not on the file that matched.
    const FilePtr place = ComVantorel_FerloFileData::fileDataWithPath(path.isEmpty() ? QStringLiteral("/") : path);
    return reportFileError(title, "Destination folder %@ is unavailable. Will try again later.", place, runDictionary,
                           platform::Array{platform::Value(path)});
}

// ---- Kinds whose parameter is a destination folder -------------------------------------

std::shared_ptr<ComVantorel_FerloFolder> Action::destinationFolder() const
{
    return parameter().as<ComVantorel_FerloFolder>();
}

bool Action::holdsFolder(const ComVantorel_FerloFolder& folder) const
{
    return destinationFolder().get() == &folder;
}

QString Action::destinationPathForSignature() const
{
    const auto folder = destinationFolder();
    return folder ? folder->path() : QString();
}

bool Action::hasValidDestination() const
{
    const auto folder = destinationFolder();
    return folder && folder->isValid();
}

std::shared_ptr<ComVantorel_FerloFolder> Action::resolvedFolder(const std::shared_ptr<ComVantorel_FerloFolder>& folder,
                                                               const FilePtr& file)
{
    if (!folder || !file)
        return nullptr;
    return folder->isAbstractFolder() ? folder->concreteFolderForFile(*file) : folder;
}
