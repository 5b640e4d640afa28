// The file attributes of the file data object: what a condition compares,
// read from the file system (one statx, cached), the item's annotations
// (extended attributes), the metadata layer, the record and the context.

#include "model/files/FileData.h"

#include "model/files/Array.h"
#include "model/files/Common.h"
#include "model/files/Date.h"
#include "model/files/FolderFacts.h"
#include "model/files/NumberProxy.h"
#include "model/files/PeriodMarker.h"
#include "model/files/String.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/StringHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/Task.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileAnnotations.h"
#include "platform/files/FileInspection.h"
#include "platform/metadata/FileTypes.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringMatcher>

#include <cerrno>
#include <fcntl.h>

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

// Turns an attribute that cannot be determined into an exception, so that isAlias(), isEmpty(),
// isBusy() and the rest never pass off a failed look-up as a plain false or an empty value. It
// never returns, which lets callers use a value straight after the check that guards it.
[[noreturn]] void raise(const QString& reason)
{
    throw platform::FerloException(ComVantorel_FerloFileData::ruleEvaluationException, reason);
}

// A date the system reports as 0 (the Unix epoch) or the distant past means
// "not recorded".
bool isRecordedDate(const Value& value)
{
    // A value that is no date, such as an entry absent from the record, counts as not recorded, so
    // fixedDateAdded() can pass on what it looked up without a check of its own.
    if (!value.isDate())
        return false;
    const Date date = value.toDate();
    return date.toUnixTime() != 0.0 && date != Date::distantPast();
}

} // namespace

// ---------------------------------------------------------------- names and paths

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::displayBasename()
{
    return _wrapString(displayBasenameText(), QStringLiteral("displayBasename"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::displayExtension()
{
    return _wrapString(displayExtensionText(), QStringLiteral("displayExtension"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::displaySmartExtension()
{
    return _wrapString(displaySmartExtensionText(), QStringLiteral("displaySmartExtension"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::name()
{
    return _wrapString(_lastPathComponent(path()), QStringLiteral("name"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::directory()
{
    return _wrapString(directoryPath(), QStringLiteral("directory"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::basename()
{
    return _wrapString(pemmetBasenameWithPath(path()), QStringLiteral("basename"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::extension()
{
    return _wrapString(extensionText(), QStringLiteral("extension"));
}

QString ComVantorel_FerloFileData::extensionText() const
{
    QString cleaned;
    const QStringView extension = extensionOf(path(), &cleaned);
    // The view for "no extension" is null, and its toString() would be a null string; callers get
    // an empty but non-null one instead.
    return extension.isEmpty() ? QString(QLatin1String("")) : extension.toString();
}

// Finds the extension without copying text where it can. The view returned points into itemPath or
// into *cleaned, so it holds only while both stay alive and unchanged. An empty view means there
// is no extension.
QStringView ComVantorel_FerloFileData::extensionOf(const QString& itemPath, QString* cleaned)
{
    const qsizetype slash = itemPath.lastIndexOf(QLatin1Char('/'));
    // The part after the last slash; a path without a slash, or of a single character such as "/",
    // is taken whole.
    const QStringView whole = slash < 0 || itemPath.size() == 1 ? QStringView(itemPath)
                                                                : QStringView(itemPath).mid(slash + 1);
    // Cleaning the path leaves a plain last component (not empty, "." or
    // "..", no slash after it) as it is; only other paths need the cleaning
    // that pemmetBasenameWithPath does, which costs more than the rest.
    // (A name of three characters or more is neither "." nor "..": most are
    // told so without comparing texts.)
    const bool dots = whole.size() <= 2 && (whole == QLatin1String(".") || whole == QLatin1String(".."));
    if (!whole.isEmpty() && !dots && !itemPath.endsWith(QLatin1Char('/'))) {
        const qsizetype dot = whole.lastIndexOf(QLatin1Char('.'));
        // The dot must have text on both sides. "report.tar.gz" has its last dot at 10 of 13
        // characters and gives "gz"; ".profile" (dot at 0) and "notes." (dot at the end) have no
        // extension.
        return dot > 0 && dot < whole.size() - 1 ? whole.mid(dot + 1) : QStringView();
    }
    if (const QString base = pemmetBasenameWithPath(itemPath); base.size() < whole.size()) {
        *cleaned = whole.mid(base.size() + 1).toString();
        return *cleaned;
    }
    return QStringView();
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::displayExtensions()
{
    // Both spellings are offered, so "pdf" gives "pdf" and ".pdf" and a condition may be written
    // either way. Without an extension the list is empty rather than holding an empty text and a
    // lone dot.
    const QString extension = displayExtension()->stringValue();
    QStringList both;
    if (!extension.isEmpty())
        both << extension << QLatin1Char('.') + extension;
    return _wrapArray(both, QStringLiteral("displayExtensions"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::originalDirectory()
{
    return _wrapString(originalDirectoryPath(), QStringLiteral("originalDirectory"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::originalDirectoryName()
{
    return _wrapString(_lastPathComponent(originalDirectoryPath()), QStringLiteral("originalDirectoryName"));
}

// Stays empty when there is no watched folder or the original folder does not lie below it. The
// descendant check comes before the prefix is cut, as a shared beginning alone would not prove
// that: "/in" also begins "/inbox".
ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::originalDirectoryRelativeToWatchedFolder()
{
    const QString watched = watchedDirectoryPath();
    const QString original = originalDirectoryPath();
    QString relative(QLatin1String(""));
    if (!watched.isEmpty() && pemmetIsDescendantOfPath(original, watched))
        relative = pemmetStringByDeletingPrefix(original, watched);
    return _wrapString(relative, QStringLiteral("originalDirectoryRelativeToWatchedFolder"));
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::watchedDirectory()
{
    return _wrapString(watchedDirectoryPath(), QStringLiteral("watchedDirectory"));
}

bool ComVantorel_FerloFileData::isWatchedDirectory()
{
    // Compares the two paths as text, without resolving links or asking the file system, so two
    // spellings of the same folder do not match here.
    return path() == watchedDirectoryPath();
}

// Gives the name of an icon, not an image. A type that cannot be determined, or one the MIME
// database does not know, ends as "unknown" instead of an error, so a caller need not handle
// failure.
QString ComVantorel_FerloFileData::icon() const
{
    const QString itemPath = path();
    platform::Error error;
    const QString mimeType = platform::FileTypes::mimeTypeForFile(itemPath, &error);
    if (mimeType.isEmpty())
        return QStringLiteral("unknown");
    // Folders are answered before the database is asked, which would name the icon after the MIME
    // type.
    if (mimeType == QLatin1String("inode/directory"))
        return QStringLiteral("folder");
    const QString iconName = QMimeDatabase().mimeTypeForName(mimeType).iconName();
    return iconName.isEmpty() ? QStringLiteral("unknown") : iconName;
}

// ---------------------------------------------------------------- kind of item

bool ComVantorel_FerloFileData::isDirectory()
{
    if (const std::optional<PosixAttributes> attributes = _posixAttributes())
        return attributes->fileType == ResourceTypes::directory;
    PemmetLog(QStringLiteral("DEBUG: Could not get isDirectory value from %1: the item cannot be examined").arg(path()));
    bool directory = false;
    return pemmetThreadSafeManager().pemmetFileExistsAtPath(path(), &directory) && directory;
}

bool ComVantorel_FerloFileData::isFolder()
{
    // No folder counts as a single document here: file managers on this
    // system open every folder.
    return isDirectory();
}

// An item that cannot be examined raises here, since false would claim that it is no link.
bool ComVantorel_FerloFileData::isAlias()
{
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (!attributes) {
        PemmetLog(QStringLiteral("Could not get isAlias key value from path %1: the item cannot be examined").arg(path()));
        raise(QStringLiteral("Could not get alias info for %1").arg(path()));
    }
    return attributes->fileType == ResourceTypes::symbolicLink;
}

bool ComVantorel_FerloFileData::exists()
{
    return pemmetThreadSafeManager().pemmetFileExistsAtPath(path());
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::fileType()
{
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (!attributes)
        PemmetLog(QStringLiteral("DEBUG: Could not get file resource type value from URL %1: the item cannot be examined")
                      .arg(URL().toString()));
    // An unreadable item has an empty type, which equals none of the known types, so a comparison
    // fails quietly instead of stopping the evaluation.
    return _wrapString(attributes ? attributes->fileType : QString(QLatin1String("")), QStringLiteral("fileType"));
}

bool ComVantorel_FerloFileData::isSmartFolder()
{
    // Judged by the extension alone and with case respected; the contents are not opened.
    return extensionText() == QLatin1String("savedSearch");
}

platform::Value ComVantorel_FerloFileData::filesystemIdentifier()
{
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (!attributes) {
        PemmetLog(QStringLiteral("DEBUG: Could not get volume identifier value from URL %1: the item cannot be examined")
                      .arg(URL().toString()));
        return Value();
    }
    // The device number from the cached attributes: two items with the same number lie on the same
    // file system. An item that cannot be examined gives an empty value above, not the number 0,
    // which could pass for a device.
    return Value(attributes->device);
}

bool ComVantorel_FerloFileData::isInvisible()
{
    // The first character of _lastPathComponent(), read in place: a pass
    // asks this of every item.
    const QString itemPath = path();
    const qsizetype slash = itemPath.lastIndexOf(QLatin1Char('/'));
    // In "/home/.cache" the last slash is at 5, so the character at 6 decides: a dot, hence
    // invisible. For "/" the index stays 0 and finds the slash itself. An empty path, or a longer
    // one ending in a slash, leaves no character to look at, which the bounds check below turns
    // into false.
    const qsizetype first = slash < 0 || itemPath.size() == 1 ? 0 : slash + 1;
    return first < itemPath.size() && itemPath.at(first) == QLatin1Char('.');
}

// ---------------------------------------------------------------- dates

platform::Date ComVantorel_FerloFileData::currentDate()
{
    return platform::Clock::currentDate();
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::processTime()
{
    return _wrapDate(processDate(), QStringLiteral("processTime"));
}

// The context's process time keeps a pass on one fixed moment. Without it the clock is read on
// every call, so two calls may differ.
platform::Date ComVantorel_FerloFileData::processDate()
{
    const Value time = contextValue(ContextKeys::processTime);
    return time.isDate() ? time.toDate() : platform::Clock::currentDate();
}

// Empty in two cases: the item cannot be examined, or its file system records no creation time.
// Only the first is logged.
std::optional<platform::Date> ComVantorel_FerloFileData::knownCreationDate()
{
    {
        // Read in place once read: a condition has no use for a copy of the rest.
        std::lock_guard lock(cacheMutex_);
        if (attributes_)
            return attributes_->creationDate;
    }
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (!attributes)
        PemmetLog(QStringLiteral("DEBUG: Could not get creation date from %1: the item cannot be examined").arg(path()));
    return attributes ? attributes->creationDate : std::nullopt;
}

std::optional<platform::Date> ComVantorel_FerloFileData::knownModificationDate()
{
    {
        std::lock_guard lock(cacheMutex_);
        if (attributes_)
            return attributes_->modificationDate;
    }
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (!attributes)
        PemmetLog(QStringLiteral("DEBUG: Could not get modification date from %1: the item cannot be examined").arg(path()));
    // The modification date is a plain Date in the attributes, unlike the optional creation date,
    // so it has to be wrapped for both branches to have one type.
    return attributes ? std::optional<Date>(attributes->modificationDate) : std::nullopt;
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::creationDate()
{
    return _wrapDate(knownCreationDate(), QStringLiteral("creationDate"));
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::modificationDate()
{
    return _wrapDate(knownModificationDate(), QStringLiteral("modificationDate"));
}

// The date comes from the metadata layer's last-used entry, not from the access time of the file
// system. Without such a date the attribute is empty.
ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::accessDate()
{
    const Value used = _metadataValue(QStringLiteral("kMDItemLastUsedDate"));
    return _wrapDate(used.isDate() ? std::optional<Date>(used.toDate()) : std::nullopt, QStringLiteral("accessDate"));
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateCreated()
{
    return creationDate();
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateModified()
{
    return modificationDate();
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateAccessed()
{
    return accessDate();
}

// The context's date goes first, since it belongs to the evaluation under way; the record is asked
// only when the context holds no date.
ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateMatched()
{
    Value matched = contextValue(ContextKeys::dateLastMatched);
    if (!matched.isDate())
        matched = recordValue(RecordKeys::dateMatched);
    return _wrapDate(matched.isDate() ? std::optional<Date>(matched.toDate()) : std::nullopt,
                     QStringLiteral("dateMatched"));
}

platform::Value ComVantorel_FerloFileData::today() { return ComVantorel_FerloPeriodMarker::ferloTodayDate(); }
platform::Value ComVantorel_FerloFileData::thisWeek() { return ComVantorel_FerloPeriodMarker::ferloThisWeekDate(); }
platform::Value ComVantorel_FerloFileData::thisMonth() { return ComVantorel_FerloPeriodMarker::ferloThisMonthDate(); }
platform::Value ComVantorel_FerloFileData::thisQuarter() { return ComVantorel_FerloPeriodMarker::ferloThisQuarterDate(); }
platform::Value ComVantorel_FerloFileData::thisYear() { return ComVantorel_FerloPeriodMarker::ferloThisYearDate(); }

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::dateAdded()
{
    return _wrapDate(fixedDateAdded(), QStringLiteral("dateAdded"));
}

// Settles on one date and keeps it. The sources are tried from firm to weak: the cached answer,
// the Trash's deletion date, the date in the record, and last a computed one. The order matters,
// because a computed date depends on when it is asked for and must not replace one that was
// recorded.
platform::Date ComVantorel_FerloFileData::fixedDateAdded()
{
    {
        std::lock_guard lock(cacheMutex_);
        if (cachedDateAdded_)
            return *cachedDateAdded_;
    }
    std::optional<Date> date = systemDateAdded();
    // The record, read once for the recorded date and for fixing it.
    std::optional<Dictionary> record;
    if (!date) {
        record = ferloAttributes();
        const Value recorded = record ? record->value(RecordKeys::dateAdded) : Value();
        if (isRecordedDate(recorded))
            date = recorded.toDate();
    }
    if (!date) {
        date = computedDateAdded();
        // Only a computed date is written to the record; one from the Trash can be read again.
        // Marking the context dirty signals that the record has changed. Where there is no record,
        // the date lives only in this object's cache.
        if (record) {
            record->setValue(RecordKeys::dateAdded, *date);
            markContextDirty();
        }
    }
    {
        std::lock_guard lock(cacheMutex_);
        cachedDateAdded_ = date;
    }
    return *date;
}

// The only time this system records for an item's arrival is the Trash's:
// a trashed item (or anything inside a trashed folder) was added when it
// was trashed.
std::optional<platform::Date> ComVantorel_FerloFileData::systemDateAdded()
{
    // Asked of every new item: a matcher made once skips along the path,
    // where a plain search looks at every character.
    static const QStringMatcher filesFolder(QStringView(u"/files/"));
    const QString itemPath = path();
    // A cheap test that spares other items the look-up of the trash folders below. The slash after
    // "files" means that the folder itself does not pass, only what lies in it.
    if (filesFolder.indexIn(itemPath) < 0)
        return std::nullopt;
    const auto info = ComVantorel_PemmetSystemInfo::sharedInstance();
    for (const QString& trashFiles : info->trashDirectoriesForPath(itemPath)) {
        // No relative path means the item is not in this trash, and an empty one means it is the
        // trash's own folder, which has no deletion date.
        const std::optional<QString> relative = pemmetPathFromAncestor(itemPath, trashFiles);
        if (!relative || relative->isEmpty())
            continue;
        // The Trash records a date only for what was trashed as a whole, so the look-up goes to
        // the topmost item. For "/t/files/a/b.txt" in "/t/files" the relative path is "a/b.txt",
        // its first section is "a", and the date asked for is that of "/t/files/a".
        const QString topItem = trashFiles + QLatin1Char('/') + relative->section(QLatin1Char('/'), 0, 0);
        platform::Error error;
        const std::optional<Date> deleted = info->trash().deletionDate(topItem, &error);
        // A missing or zero date does not end the search: the next trash folder is tried, and
        // after the last one fixedDateAdded() goes on to the record.
        if (deleted && isRecordedDate(*deleted))
            return deleted;
    }
    return std::nullopt;
}

bool ComVantorel_FerloFileData::parentDatesTellArrivals()
{
    // The item lies on its folder's file system, unless it is a folder on
    // which another one is mounted: only folders are asked about their own.
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    // The shared facts are looked up by device, which needs attributes and an item that surely
    // shares its parent's device. A folder may be a mount point whose device differs from the
    // parent's, so it takes the uncached way and the parent itself is examined.
    if (!folderFacts_ || !attributes || attributes->fileType == ResourceTypes::directory)
        return ComVantorel_FerloFolderFacts::folderDatesTellArrivalsUncached(directoryPath());
    // The folder is handed over as a function, so its path need be worked out only if the facts
    // ask for it.
    return folderFacts_->folderDatesTellArrivals(attributes->device, [this] { return directoryPath(); });
}

// Estimates the arrival when nothing recorded it: the parent folder's modification date where that
// is meaningful, then the pass's process time, then the clock. Something always comes back, which
// fixedDateAdded() relies on when it dereferences its date.
platform::Date ComVantorel_FerloFileData::computedDateAdded()
{
    if (parentDatesTellArrivals()) {
        const QString parent = directoryPath();
        auto folder = fileDataWithPath(parent, folderFacts_);
        // A folder's modification date moves whenever an entry is added, removed or renamed in it.
        // It is therefore near the arrival only if read soon after, and later calls could give
        // later dates; this is why fixedDateAdded() keeps the first answer.
        if (const std::optional<PosixAttributes> attributes = folder->_posixAttributes())
            return attributes->modificationDate;
        PemmetLog(QStringLiteral("DEBUG: Could not retrieve date modified for parent dir %1 while calculating date "
                                 "added: the folder cannot be examined")
                      .arg(parent));
    }
    // Also reached when the parent's dates would do but the parent could not be examined.
    const Value processTime = contextValue(ContextKeys::processTime);
    if (processTime.isDate())
        return processTime.toDate();
    PemmetLog(QStringLiteral("DEBUG: Could not retrieve process time for file %1 while calculating date added: no "
                             "process time in the context")
                  .arg(path()));
    return platform::Clock::currentDate();
}

// ---------------------------------------------------------------- size and contents

ComVantorel_FerloFileData::NumberPtr ComVantorel_FerloFileData::subitemCount()
{
    if (!isFolder())
        return _wrapNumber(Value(0), QStringLiteral("subitemCount"));
    {
        std::lock_guard lock(cacheMutex_);
        // A negative number means "not counted yet", so the 0 of an empty folder is a proper
        // cached answer.
        if (cachedSubitemCount_ >= 0)
            return _wrapNumber(Value(cachedSubitemCount_), QStringLiteral("subitemCount"));
    }
    const QString itemPath = path();
    platform::Error error;
    qint64 count = 0;
    const platform::FileDescriptor folder =
        platform::DirectoryEntries::openDirectory(AT_FDCWD, QFile::encodeName(itemPath), itemPath, &error);
    // A folder that does not open is not listed, and the error keeps the reason for the failed
    // opening.
    const bool listed = folder.isValid()
        && platform::DirectoryEntries::forEach(folder.get(), itemPath,
                                               [&count](const QByteArray& entry) {
                                                   if (!entry.startsWith('.'))
                                                       ++count;
                                                   return true;
                                               },
                                               &error);
    // A listing that broke off may have counted some entries already. That partial count is
    // neither returned nor cached, so the next call starts afresh.
    if (!listed) {
        PemmetLog(QStringLiteral("Error get subitem count for path %1: %2").arg(itemPath, error.description));
        raise(QStringLiteral("Could not get subfiles for folder: %1").arg(itemPath));
    }
    {
        std::lock_guard lock(cacheMutex_);
        cachedSubitemCount_ = count;
    }
    return _wrapNumber(Value(count), QStringLiteral("subitemCount"));
}

quint64 ComVantorel_FerloFileData::size()
{
    {
        std::lock_guard lock(cacheMutex_);
        // Here 0 stands for "not known", so an item whose size is 0 is looked at again on each
        // call, while any other size is kept once found.
        if (cachedSize_ != 0)
            return cachedSize_;
    }
    // A regular file's size is in the attributes already read; a folder is
    // measured, and so is a file whose known size is 0 (it may be growing).
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (attributes && attributes->fileType == ResourceTypes::regular && attributes->size != 0) {
        std::lock_guard lock(cacheMutex_);
        cachedSize_ = attributes->size;
        return cachedSize_;
    }
    const QString itemPath = path();
    platform::Error error;
    // Whether invisible files add to the total is decided by sizesInvisibleFiles(), so a cached
    // folder size belongs to the setting in force when it was measured.
    const std::optional<quint64> measured =
        pemmetThreadSafeManager().pemmetSizeOfContentsAtPath(itemPath, sizesInvisibleFiles(), &error);
    if (!measured) {
        {
            std::lock_guard lock(cacheMutex_);
            // Back to "not known", so the failure is not remembered and a later call measures
            // again.
            cachedSize_ = 0;
        }
        PemmetLog(QStringLiteral("Error trying to calculate size for path %1: %2").arg(itemPath, error.description));
        // Sizing has an exception name of its own, so a handler can tell it from the rule
        // evaluation exception that the other attributes raise.
        throw platform::FerloException(sizingErrorException,
                                       QStringLiteral("Received error trying to calculate size of item at path %1.")
                                           .arg(itemPath));
    }
    std::lock_guard lock(cacheMutex_);
    cachedSize_ = *measured;
    return *measured;
}

// A directory is empty when the manager finds nothing in it, whatever its size; anything else is
// empty when its size is 0. Either way may throw: size() with the sizing exception, the directory
// check with the rule evaluation one.
bool ComVantorel_FerloFileData::isEmpty()
{
    if (!isDirectory())
        return size() == 0;
    platform::Error error;
    const std::optional<bool> empty = pemmetThreadSafeManager().pemmetIsDirectoryEmptyAtPath(path(), &error);
    if (!empty)
        raise(QStringLiteral("Could not determine whether %1 is empty: %2").arg(path(), error.description));
    return *empty;
}

// ---------------------------------------------------------------- state

bool ComVantorel_FerloFileData::isBusy()
{
    platform::Error error;
    const std::optional<bool> busy = pemmetThreadSafeManager().pemmetIsFileBusyAtPath(path(), &error);
    // No answer is different from "not busy": taking it for false could let a rule act on a file
    // still in use.
    if (!busy)
        raise(QStringLiteral("Could not determine busy status of %1: %2").arg(path(), error.description));
    return *busy;
}

bool ComVantorel_FerloFileData::isBSDLocked()
{
    platform::Error error;
    const std::optional<bool> locked = pemmetThreadSafeManager().pemmetIsFileBSDLockedAtPath(path(), &error);
    if (!locked)
        raise(QStringLiteral("Could not determine lock status of %1: %2").arg(path(), error.description));
    return *locked;
}

// Locked means here that the item carries immutable flags, as FileInspection reports them;
// isBSDLocked() puts its question to the thread-safe manager instead.
bool ComVantorel_FerloFileData::isFinderLocked()
{
    platform::Error error;
    const std::optional<bool> locked = platform::FileInspection::hasImmutableFlags(path(), &error);
    if (!locked) {
        PemmetLog(QStringLiteral("Error getting locked status of %1: %2").arg(path(), error.description));
        raise(QStringLiteral("Could not determine locked status of %1").arg(path()));
    }
    return *locked;
}

// ---------------------------------------------------------------- annotations

bool ComVantorel_FerloFileData::mayHaveAnnotation(const char* name)
{
    {
        std::lock_guard lock(cacheMutex_);
        // Two fields tell three states apart: not listed yet, listed, and tried without success.
        // In the last case annotationNames_ is empty and the answer is true, so the caller's own
        // read meets the error and can report it.
        if (annotationNamesListed_)
            return !annotationNames_ || annotationNames_->contains(QByteArrayView(name));
    }
    // A symbolic link is asked for its own names, not for those of its target. The error is not
    // wanted here, since a failed listing counts as "may have".
    std::optional<QList<QByteArray>> names
        = platform::ExtendedAttributes::names(path(), nullptr, platform::ExtendedAttributes::Symlinks::DoNotFollow);
    // The answer must be taken before the names are moved into the cache below, after which the
    // local list no longer holds them.
    const bool listed = !names || names->contains(QByteArrayView(name));
    std::lock_guard lock(cacheMutex_);
    annotationNamesListed_ = true;
    annotationNames_ = std::move(names);
    return listed;
}

// Has to follow every change of an annotation made through this object. Otherwise a list made
// before the change would still lack, say, the tags attribute, and plainTags() would go on
// returning nothing after the first tags were set.
void ComVantorel_FerloFileData::forgetAnnotationNames()
{
    std::lock_guard lock(cacheMutex_);
    annotationNamesListed_ = false;
    annotationNames_.reset();
    annotationAttributes_.clear();
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::tags()
{
    return _wrapArray(plainTags(), QStringLiteral("tags"));
}

QStringList ComVantorel_FerloFileData::plainTags()
{
    // Having no tags attribute is the same as having no tags and is no failure; only an attribute
    // that cannot be read raises below.
    if (!mayHaveAnnotation(platform::FileAnnotations::tagsAttribute))
        return {};
    platform::Error error;
    std::optional<QStringList> tags = platform::FileAnnotations::tags(path(), &error);
    if (!tags) {
        PemmetLog(QStringLiteral("Could not get tags from URL %1: %2").arg(URL().toString(), error.description));
        raise(QStringLiteral("Could not retrieve tags for %1").arg(path()));
    }
    return std::move(*tags);
}

void ComVantorel_FerloFileData::setTags(const QStringList& tags)
{
    platform::Error error;
    if (!platform::FileAnnotations::setTags(path(), tags, &error)) {
        PemmetLog(QStringLiteral("Could not set tags for URL %1: %2").arg(URL().toString(), error.description));
        raise(QStringLiteral("Could not set tags for %1").arg(path()));
    }
    // The caches are dropped only once the write has succeeded; after a failure the exception has
    // already left the method and they stay as they were. The metadata layer is told too, as it
    // may hold values from before the change.
    forgetAnnotationNames();
    _invalidateMetadata();
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::keywords()
{
    const Value keywords = _metadataValue(QStringLiteral("kMDItemKeywords"));
    // Missing keywords, or a value that is not a list, become an empty array, so a condition can
    // always go through them.
    return _wrapArray(keywords.isArray() ? keywords.toArray() : Array(), QStringLiteral("keywords"));
}

// Refuses every change with ENOTSUP, an empty list included, and touches neither the file nor the
// caches.
bool ComVantorel_FerloFileData::setKeywords(const QStringList& keywords, platform::Error* error)
{
    (void)keywords;
    return platform::fail(error, platform::Error{QStringLiteral("Ferlo"), ENOTSUP,
                                                 QStringLiteral("Keywords of %1 cannot be changed: they are kept "
                                                                "inside documents, which Ferlo does not rewrite.")
                                                     .arg(path())});
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::finderComment()
{
    {
        std::lock_guard lock(cacheMutex_);
        // A comment given to setFinderComment() takes precedence over the one stored with the
        // file, even when it is empty. The lock ends with this block because mayHaveAnnotation()
        // takes the same one.
        if (cachedFinderComment_)
            return _wrapString(*cachedFinderComment_, QStringLiteral("finderComment"));
    }
    platform::Error error;
    // Without the attribute the comment is empty and nothing is read. No value at all is left to
    // mean that reading failed.
    std::optional<QString> comment = mayHaveAnnotation(platform::FileAnnotations::commentAttribute)
        ? platform::FileAnnotations::comment(path(), &error)
        : std::optional<QString>(QString(QLatin1String("")));
    if (!comment) {
        PemmetLog(QStringLiteral("DEBUG: Error fetching xattr comment for path %1: %2").arg(path(), error.description));
        Value indexed;
        // The metadata layer's copy is the second chance. Its exception is swallowed so that both
        // failures end in the one message below, which speaks of the comment and not of the index.
        try {
            indexed = _metadataValue(QStringLiteral("kMDItemFinderComment"));
        } catch (const platform::FerloException&) {
        }
        if (!indexed.isString())
            raise(QStringLiteral("Could not retrieve the comment of %1").arg(path()));
        comment = indexed.toString();
    }
    // Decomposed form makes different spellings of the same text alike: a single "é" becomes "e"
    // followed by a combining accent. A text compared with this has to be in the same form.
    return _wrapString(comment->normalized(QString::NormalizationForm_D), QStringLiteral("finderComment"));
}

// Changes only the value that finderComment() returns; nothing is written to the file here. A null
// text is stored as an empty one.
void ComVantorel_FerloFileData::setFinderComment(const QString& comment)
{
    std::lock_guard lock(cacheMutex_);
    cachedFinderComment_ = comment.isNull() ? QString(QLatin1String("")) : comment;
}

// Leads from a colour index (the position) to the label number stored with the file (the value).
// Each number from 0 to 7 occurs exactly once, so labelColor() can search it backwards: index 2 is
// stored as 7, and 7 is read as index 2. A repeated number would make one index unreachable when
// reading.
const std::array<int, 8>& ComVantorel_FerloFileData::labelColourTable()
{
    static const std::array<int, 8> table = {0, 6, 7, 5, 2, 4, 3, 1};
    return table;
}

unsigned ComVantorel_FerloFileData::labelColor()
{
    if (!mayHaveAnnotation(platform::FileAnnotations::labelAttribute))
        return 0; // no label stored: no colour
    platform::Error error;
    const std::optional<int> number = platform::FileAnnotations::label(path(), &error);
    if (!number) {
        // A stored value that is no label number reads as "no colour".
        if (error.code == EINVAL) {
            // An unusable stored value is a matter of content, so it is logged and read as no
            // colour; any other error means that the label could not be read, and raises.
            PemmetLog(QStringLiteral("Unknown color label for file %1: %2").arg(path(), error.description));
            return 0;
        }
        PemmetLog(QStringLiteral("Error retrieving color label for file %1: %2").arg(path(), error.description));
        raise(QStringLiteral("Could not get color label of %1").arg(path()));
    }
    const std::array<int, 8>& table = labelColourTable();
    // The position where the stored number is found is the colour index. A number outside the
    // table, such as 9, falls through to the log entry and 0.
    for (unsigned index = 0; index < table.size(); ++index) {
        if (table[index] == *number)
            return index;
    }
    PemmetLog(QStringLiteral("Unknown color label for file %1: %2").arg(path()).arg(*number));
    return 0;
}

bool ComVantorel_FerloFileData::setLabelColor(unsigned colourIndex, platform::Error* error)
{
    const std::array<int, 8>& table = labelColourTable();
    // Failures are gathered here and not directly in the caller's error, so the log line at the
    // end has a description for both kinds.
    platform::Error failure;
    // The range is checked before the table is read. The index is unsigned, so the upper bound is
    // enough: 7 is the last one accepted, and 8 gives EINVAL without touching the file.
    if (colourIndex >= table.size()) {
        failure = platform::Error{QStringLiteral("Ferlo"), EINVAL,
                                  QStringLiteral("There is no colour label %1").arg(colourIndex)};
    } else if (platform::FileAnnotations::setLabel(path(), table[colourIndex], &failure)) {
        // Only after a successful write: the names listed earlier may lack the label attribute,
        // and labelColor() would then still answer 0.
        forgetAnnotationNames();
        _invalidateMetadata();
        return true;
    }
    PemmetLog(QStringLiteral("Could not set color label %1 for file %2: %3")
                  .arg(QString::number(colourIndex), path(), failure.description));
    return platform::fail(error, failure);
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::allAttributes()
{
    const std::optional<QStringList> names = _metadataAttributeNames();
    // Names that cannot be had give an empty list, not an error.
    return _wrapArray(names.value_or(QStringList()), QStringLiteral("allAttributes"));
}

// The three script attributes answer with this same file data object; no script is run here.
std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::shellScript()
{
    return self();
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::appleScript()
{
    return self();
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::javaScript()
{
    return self();
}

// ---------------------------------------------------------------- OpenMeta tags

namespace {

// Runs omtool with `arguments` at low priority; false when the tool is not set up.
bool runOpenMetaTool(const QStringList& arguments, QByteArray* output, int* status)
{
    const QString tool = ComVantorel_FerloCommon::omtoolPath();
    if (tool.isEmpty()) {
        PemmetLog(QStringLiteral("Location for omtool not set in the defaults. This must be set to use OpenMeta."));
        return false;
    }
    PemmetTaskOptions options;
    options.lowPriority = true;
    // Blocks until the tool has exited. Its outcome reaches the callers only through status, which
    // they set to -1 beforehand, so a status left untouched does not read as success. The true
    // returned below says only that a tool is configured.
    pemmetLaunchAndWaitUntilExitWithInput(tool, arguments, nullptr, output, nullptr, status, nullptr, options);
    return true;
}

} // namespace

// Asks the external tool anew on each call, with no cache. A tool that is not set up, or one that
// ends with a status other than 0, gives an empty list and not an exception, unlike plainTags().
ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::openMetaTags()
{
    QByteArray output;
    int status = -1;
    if (!runOpenMetaTool({QStringLiteral("-t"), QStringLiteral("-p"), path()}, &output, &status))
        return _wrapArray(Array(), QStringLiteral("openMetaTags"));
    if (status != 0) {
        PemmetLog(QStringLiteral("DEBUG: Error retrieving OpenMeta tags for file %1: %2").arg(path()).arg(status));
        return _wrapArray(Array(), QStringLiteral("openMetaTags"));
    }
    // The tool's answer may end with the item's path, which is no tag. White space is trimmed
    // first, because a line break after the path would keep it from being the suffix: "red
    // /a/b.txt" with a line end becomes "red ".
    const QString listed = pemmetStringByDeletingSuffix(QString::fromUtf8(output).trimmed(), path());
    QStringList tags = pemmetComponentsSeparatedByCharactersInSet(listed, pemmetIsWhitespaceOrNewline, QStringLiteral("\""));
    // The same decomposed form as in finderComment(), so accented tags compare alike whichever way
    // they were typed.
    for (QString& tag : tags)
        tag = tag.normalized(QString::NormalizationForm_D);
    return _wrapArray(tags, QStringLiteral("openMetaTags"));
}

bool ComVantorel_FerloFileData::setOpenMetaTags(const QStringList& tags, platform::Error* error)
{
    QStringList arguments{QStringLiteral("-s")};
    // Each tag is an argument of its own, so a space inside one does not split it. The tags red
    // and blue give: -s red blue -p and the path.
    arguments << tags << QStringLiteral("-p") << path();
    QByteArray output;
    int status = -1;
    if (!runOpenMetaTool(arguments, &output, &status))
        return platform::fail(error, platform::Error{QStringLiteral("Ferlo"), ENOENT,
                                                     QStringLiteral("The OpenMeta tool is not set up.")});
    if (status == 0)
        return true;
    PemmetLog(QStringLiteral("DEBUG: Error settings OpenMeta tags for file %1: %2").arg(path()).arg(status));
    // The tool's exit status serves as the error code, so here the code is not an errno value,
    // whereas a missing tool is reported as ENOENT above.
    return platform::fail(error, platform::Error{QStringLiteral("Ferlo"), status,
                                                 QStringLiteral("Could not set the OpenMeta tags of %1 (status %2).")
                                                     .arg(path())
                                                     .arg(status)});
}
