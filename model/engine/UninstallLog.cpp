/*
 * Keeps a list of uninstall events in one file and hands out those made since a given date. The
 * file holds a four-byte version followed by an enciphered, gzip-compressed binary property list.
 * Appending and purging read the whole list, change it in memory and replace the file, taking the
 * lock before the read and releasing it after the write. Entries pass sanitizedEntry() both when
 * read from disk and when appended, so callers get reduced names and bounded texts. The time of
 * the last check is kept apart from the contents, in an extended attribute of the log.
 */
#include "model/engine/UninstallLog.h"

#include "model/files/Common.h"
#include "pemmet/Cipher.h"
#include "pemmet/Compression.h"
#include "pemmet/Logging.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"
#include "platform/files/SafeRename.h"
#include "platform/files/UniqueName.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// On Linux, ordinary processes may set attributes only in the "user." namespace, and only on
// regular files and directories, so a symbolic link in the log's place cannot carry this date.
const QByteArray ComVantorel_FerloUninstallLog::checkDateAttribute =
    QByteArrayLiteral("user.com.vantorel.Ferlo.LastUninstallLogCheckDate");

namespace {

// These keys are part of the file format. If the key of a required field changed, entries already
// written would count as malformed, and decodeEntries() would then refuse the whole log.
const QString eventTypeKey = QStringLiteral("Event Type");
const QString userKey = QStringLiteral("User");
const QString dateKey = QStringLiteral("Date");
const QString principalNameKey = QStringLiteral("App Principal Name");
const QString namesKey = QStringLiteral("App Names");
const QString identifiersKey = QStringLiteral("Identifiers");
const QString displayNameKey = QStringLiteral("App Display Name");
const QString iconKey = QStringLiteral("App Icon");

// Both modes shut out everyone but the owner: 0700 lets the owner list and enter the folder, 0600
// lets the owner read and write the log.
constexpr mode_t folderMode = 0700;
constexpr mode_t logMode = 0600;

using Log = ComVantorel_FerloUninstallLog;

bool isUsableText(const platform::Value& value)
{
    // A NUL is refused because it would end the text early wherever it is passed on as a C string,
    // such as in a path.
    return value.isString() && value.toString().size() <= Log::maxTextLength && !value.toString().contains(QChar(0));
}

// The strings of a list that reduce to a usable component, bounded in number.
std::optional<platform::Array> reducedNames(const platform::Value& value)
{
    // Too long a list fails as a whole, while an unusable name inside a list of allowed length is
    // merely left out. The result may therefore be empty and still valid.
    if (!value.isArray() || value.toArray().count() > Log::maxNamesPerEntry)
        return std::nullopt;
    platform::Array names;
    for (const platform::Value& name : value.toArray()) {
        const QString reduced = isUsableText(name) ? Log::reducedComponent(name.toString()) : QString();
        if (!reduced.isEmpty())
            names.append(reduced);
    }
    return names;
}

QString formatCheckDate(platform::Date date)
{
    // Rounding down means the stored check is never later than the real one. A check at 1000.7 is
    // stored as 1000, so an entry made at 1000.3 is reported once more rather than lost.
    const auto seconds = static_cast<qint64>(std::floor(date.toUnixTime()));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
           + QStringLiteral(" +0000");
}

std::optional<platform::Date> parseCheckDate(const QString& text)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    // This keeps the clock reading and only declares it to be UTC; converting the time instead
    // would shift it by the local offset.
    time.setTimeSpec(Qt::UTC);
    // The offset is how far the written clock runs ahead of UTC, so it is subtracted below.
    // "12:00:00 +0200" gives 7200 and means 10:00 UTC; "12:00:00 -0330" gives -12600 and means
    // 15:30 UTC.
    const int offset = (match.captured(3).toInt() * 3600 + match.captured(4).toInt() * 60)
                       * (match.captured(2) == QLatin1String("-") ? -1 : 1);
    return platform::Date::fromUnixTime(double(time.toSecsSinceEpoch() - offset));
}

} // namespace

QString ComVantorel_FerloUninstallLog::defaultPath()
{
    return ComVantorel_FerloCommon::ferloSharedPath() + QStringLiteral("/Uninstall Log");
}

QString ComVantorel_FerloUninstallLog::reducedComponent(const QString& name)
{
    // Only what follows the last slash is kept: "/opt/Writer" gives "Writer", while "Writer/"
    // gives an empty text and is refused.
    const QString last = name.section(QLatin1Char('/'), -1);
    const QByteArray native = platform::NativePath::encode(last);
    // The limit of 255 is the usual longest file name on Linux and counts encoded bytes, not
    // characters, so it is tested on the native form.
    if (last.isEmpty() || native.size() > 255 || !platform::NativePath::isSingleComponent(native))
        return QString();
    return last;
}

// Builds a new dictionary from the known keys instead of editing the given one, so unknown keys
// disappear. An entry needs an integer type, a user, a principal name and both lists; without one
// of them there is no result. Date, display name and icon are optional, and an unusable one is
// dropped without failing the entry.
std::optional<platform::Dictionary> ComVantorel_FerloUninstallLog::sanitizedEntry(const platform::Value& value)
{
    if (!value.isDictionary())
        return std::nullopt;
    const platform::Dictionary& entry = value.toDictionary();
    const platform::Value& type = entry.value(eventTypeKey);
    const platform::Value& user = entry.value(userKey);
    const platform::Value& principal = entry.value(principalNameKey);
    const QString principalName = isUsableText(principal) ? reducedComponent(principal.toString()) : QString();
    const QString userName = isUsableText(user) ? reducedComponent(user.toString()) : QString();
    const std::optional<platform::Array> names = reducedNames(entry.value(namesKey));
    const std::optional<platform::Array> identifiers = reducedNames(entry.value(identifiersKey));
    if (!type.isInteger() || userName.isEmpty() || principalName.isEmpty() || !names || !identifiers)
        return std::nullopt;
    platform::Dictionary clean{{eventTypeKey, type.toInteger()},
                               {userKey, userName},
                               {principalNameKey, principalName},
                               {namesKey, *names},
                               {identifiersKey, *identifiers}};
    if (entry.value(dateKey).isDate())
        clean.setValue(dateKey, entry.value(dateKey));
    if (isUsableText(entry.value(displayNameKey)))
        clean.setValue(displayNameKey, entry.value(displayNameKey));
    const platform::Value& icon = entry.value(iconKey);
    if (icon.isData() && !icon.toData().isEmpty() && icon.toData().size() <= maxIconBytes)
        clean.setValue(iconKey, icon);
    return clean;
}

bool ComVantorel_FerloUninstallLog::lock()
{
    // A repeated call while the lock is held succeeds at once, and no count of such calls is kept.
    // That lets a caller lock first and then use entries() under the same lock.
    if (lock_.isLocked())
        return true;
    // lstat() looks at the path itself, so even a link that points nowhere counts as an existing
    // log here. A missing log is a failure, which is why appendEntries() creates the file before
    // locking.
    struct stat status {};
    if (::lstat(platform::NativePath::encode(path_).constData(), &status) != 0) {
        PemmetLog(QStringLiteral("DEBUG: Uninstall log does not exist."));
        return false;
    }
    platform::Error error;
    lock_ = platform::LockFile::lockPath(path_, platform::LockFile::Wait::Yes, &error);
    if (!lock_.isLocked()) {
        PemmetLog(QStringLiteral("Could not lock uninstall log %1: %2").arg(path_, error.description));
        return false;
    }
    return true;
}

std::optional<platform::Array> ComVantorel_FerloUninstallLog::readEntries()
{
    QByteArray contents;
    platform::Error error;
    if (!platform::AtomicFile::readWithoutFollowingLink(path_, maxLogBytes, &contents, &error)) {
        // A log that does not exist is an empty list, whereas one that exists but cannot be read
        // gives no result. appendEntries() relies on this difference to decide whether something
        // has to be set aside.
        if (error.code == ENOENT)
            return platform::Array();
        PemmetLog(QStringLiteral("Could not read uninstall log %1: %2").arg(path_, error.description));
        return std::nullopt;
    }
    return decodeEntries(contents);
}

std::optional<platform::Array> ComVantorel_FerloUninstallLog::decodeEntries(const QByteArray& contents)
{
    // prepareFolderAndLog() creates the log as an empty file, so no bytes at all means no entries
    // yet, not damage.
    if (contents.isEmpty())
        return platform::Array();
    if (contents.size() < 4) {
        PemmetLog(QStringLiteral("Uninstall log is corrupted. Failed to parse version number in uninstall log."));
        return std::nullopt;
    }
    // The version is stored with the high byte first: 00 00 00 01 reads as 1. Lower versions than
    // formatVersion are accepted and decoded in the same way as the current one.
    const quint32 version = qFromBigEndian<quint32>(contents.constData());
    if (version > formatVersion) {
        PemmetLog(QStringLiteral("Version mismatch in uninstall log. Version supported: %1. Log version found: %2.")
                      .arg(formatVersion)
                      .arg(version));
        return std::nullopt;
    }
    if (contents.size() == 4) {
        PemmetLog(QStringLiteral("Could not find entry data in uninstall log."));
        return std::nullopt;
    }
    QByteArray compressed;
    QByteArray plain;
    // The steps undo writeEntries() in reverse order: decipher, decompress, then parse.
    // Decompression is given a limit because a small compressed block can expand to a very large
    // one.
    if (!pemmetDecipherData(contents.mid(4), &compressed)) {
        PemmetLog(QStringLiteral("Uninstall log is corrupted."));
        return std::nullopt;
    }
    if (!pemmetGzipDecompress(compressed, maxPlainBytes, &plain)) {
        PemmetLog(QStringLiteral("Uninstall log entries appear to be corrupted."));
        return std::nullopt;
    }
    platform::Error error;
    const platform::Value root = platform::PropertyList::read(plain, &error);
    if (root.isNull()) {
        PemmetLog(QStringLiteral("Error parsing uninstall log: %1").arg(error.description));
        return std::nullopt;
    }
    if (!root.isArray() || root.toArray().count() > maxEntries) {
        PemmetLog(QStringLiteral("Unexpected data type in uninstall log: %1")
                      .arg(root.isArray() ? "oversized array" : "not an array"));
        return std::nullopt;
    }
    platform::Array entries;
    for (const platform::Value& value : root.toArray()) {
        const std::optional<platform::Dictionary> entry = sanitizedEntry(value);
        // One malformed entry makes the whole log unreadable; appendEntries(), by contrast, skips
        // a malformed new entry and keeps the others.
        if (!entry) {
            PemmetLog(QStringLiteral("Uninstall log holds a malformed entry: %1").arg(value.description().left(200)));
            return std::nullopt;
        }
        entries.append(*entry);
    }
    return entries;
}

bool ComVantorel_FerloUninstallLog::writeEntries(const platform::Array& entries)
{
    platform::Error error;
    const QByteArray list = platform::PropertyList::write(entries, platform::PropertyListFormat::Binary, &error);
    // Even an empty array has a header in the binary format, so an empty result can only mean
    // failure. Purging the last entry therefore still writes a valid log.
    if (list.isEmpty()) {
        PemmetLog(QStringLiteral("Error archiving uninstall log: %1").arg(error.description));
        return false;
    }
    const QByteArray compressed = pemmetGzipCompress(list, &error);
    // Compression has to come before enciphering, since enciphered bytes have hardly any
    // repetition left to compress.
    const QByteArray enciphered = compressed.isEmpty() ? QByteArray() : pemmetEncipherData(compressed, &error);
    if (enciphered.isEmpty()) {
        PemmetLog(QStringLiteral("Error archiving uninstall log: %1").arg(error.description));
        return false;
    }
    QByteArray contents(4, '\0');
    qToBigEndian<quint32>(formatVersion, contents.data());
    contents += enciphered;
    // The atomic write replaces what a link points at; a link in the log's
    // place is set aside first, so the write only ever makes our own file.
    if (QFileInfo(path_).isSymLink() && !setAsideDamagedLog())
        return false;
    // The new file replaces the old one, and the check date that lives on
    // the old one has to move over, or every write would forget the check.
    platform::Error attributeError;
    // This has to be read before the write below, while the old file is still at the path. Without
    // a stored date nothing is copied, and the next check starts from the distant past.
    const std::optional<QByteArray> checkDate = platform::ExtendedAttributes::value(
        path_, checkDateAttribute, &attributeError, platform::ExtendedAttributes::Symlinks::DoNotFollow, 256);
    if (!platform::AtomicFile::write(path_, contents, &error)) {
        PemmetLog(QStringLiteral("Error writing out uninstall log: %1").arg(error.description));
        return false;
    }
    ::chmod(platform::NativePath::encode(path_).constData(), logMode);
    if (checkDate)
        platform::ExtendedAttributes::setValue(path_, checkDateAttribute, *checkDate, &attributeError,
                                               platform::ExtendedAttributes::Symlinks::DoNotFollow);
    return true;
}

// Renames the log within its own folder, so its bytes are kept under a new name. The check date is
// an attribute of the renamed file and goes with it, so the log written next has none and its
// entries all count as new at the next check.
bool ComVantorel_FerloUninstallLog::setAsideDamagedLog()
{
    const QFileInfo info(path_);
    platform::Error error;
    const QString name =
        platform::UniqueName::inDirectory(info.path(), info.fileName() + QStringLiteral(".damaged"), &error);
    if (name.isEmpty() || !platform::SafeRename::rename(path_, info.path() + QLatin1Char('/') + name, &error)) {
        PemmetLog(QStringLiteral("Could not set aside damaged uninstall log %1: %2").arg(path_, error.description));
        return false;
    }
    PemmetLog(QStringLiteral("Uninstall log %1 is damaged; set aside as %2.").arg(path_, name));
    return true;
}

// Has to run before lock(), which refuses a log that does not exist. An existing log keeps its
// contents, because the file is opened without O_TRUNC.
bool ComVantorel_FerloUninstallLog::prepareFolderAndLog()
{
    const QString folder = QFileInfo(path_).path();
    const QByteArray nativeFolder = platform::NativePath::encode(folder);
    // mkpath() also succeeds for a folder that already exists, so the mode is set again on each
    // call. chmod() fails when the folder belongs to another user, and then nothing is appended.
    if (!QDir().mkpath(folder) || ::chmod(nativeFolder.constData(), folderMode) != 0) {
        PemmetLog(QStringLiteral("Could not create shared directory %1: %2")
                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const QByteArray native = platform::NativePath::encode(path_);
    // O_NOFOLLOW makes a link in the log's place fail with ELOOP instead of creating or opening
    // its target. O_NONBLOCK keeps the call from hanging when a named pipe without a reader stands
    // there.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    platform::FileDescriptor fd(::open(native.constData(), flags, logMode));
    if (!fd.isValid() && errno != ELOOP) { // a link in the log's place is set aside when writing
        PemmetLog(QStringLiteral("Could not create uninstall log: %1").arg(path_));
        return false;
    }
    return true;
}

// The result tells whether the log was written, not whether each entry was taken: malformed ones
// are skipped silently. An empty list returns false before the folder or the log is touched.
bool ComVantorel_FerloUninstallLog::appendEntries(const platform::Array& entries)
{
    if (entries.isEmpty() || !prepareFolderAndLog() || !lock())
        return false;
    std::optional<platform::Array> all = readEntries();
    bool written = false;
    // An unreadable log is moved away before a new list is started. If that move fails, nothing is
    // written, so the old bytes are not overwritten.
    if (all || setAsideDamagedLog()) {
        if (!all)
            all = platform::Array();
        for (const platform::Value& value : entries) {
            if (const std::optional<platform::Dictionary> entry = sanitizedEntry(value))
                all->append(*entry);
        }
        written = writeEntries(*all);
    }
    unlock();
    return written;
}

std::optional<platform::Array> ComVantorel_FerloUninstallLog::entries()
{
    // The lock is left as it was found: a caller that already held it still holds it afterwards,
    // and otherwise it is released here.
    const bool wasLocked = isLocked();
    if (!lock())
        return std::nullopt;
    std::optional<platform::Array> all = readEntries();
    if (!wasLocked)
        unlock();
    return all;
}

std::optional<platform::Date> ComVantorel_FerloUninstallLog::modificationDate() const
{
    struct stat status {};
    if (::lstat(platform::NativePath::encode(path_).constData(), &status) != 0) {
        PemmetLog(QStringLiteral("DEBUG: Could not get modification date for path %1: %2")
                      .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    // The nanoseconds become a fraction of a second: 1700000000 s and 500000000 ns give
    // 1700000000.5.
    return platform::Date::fromUnixTime(double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9);
}

// No result means that the log could not be locked or read, or has not been modified since `date`.
// An empty array means that it was modified and read, but holds no entry that recent.
std::optional<platform::Array> ComVantorel_FerloUninstallLog::entriesSinceDate(platform::Date date)
{
    if (!lock())
        return std::nullopt;
    std::optional<platform::Array> found;
    const std::optional<platform::Date> modified = modificationDate();
    // Comparing the modification time first spares deciphering and parsing a log that has not
    // changed. A time equal to `date` counts as changed.
    if (modified && !(*modified < date)) {
        if (const std::optional<platform::Array> all = readEntries()) {
            found = platform::Array();
            for (const platform::Value& entry : *all) {
                const platform::Value& made = entry.toDictionary().value(dateKey);
                // With `date` at 100, an entry made at 100 is included and one made at 99.9 is
                // not. An entry without a date is included, as nothing shows that it is older.
                if (!made.isDate() || !(made.toDate() < date))
                    found->append(entry);
            }
        }
    }
    unlock();
    return found;
}

std::optional<platform::Array> ComVantorel_FerloUninstallLog::entriesSinceLastCheck()
{
    // The old check date has to be read before the next line replaces it. Setting an extended
    // attribute leaves the modification time alone, so recording a check does not make the log
    // look changed.
    std::optional<platform::Array> found = entriesSinceDate(lastCheckDate());
    writeOutLastCheckDate(platform::Clock::currentDate());
    return found;
}

// Compares only the log's modification time and reads no entries, so true means that there may be
// new ones. It is also the answer when the log cannot be locked, which includes a missing log.
bool ComVantorel_FerloUninstallLog::hasEntriesSinceDate(platform::Date date)
{
    if (!lock())
        return true;
    const std::optional<platform::Date> modified = modificationDate();
    unlock();
    return modified && !(*modified < date);
}

void ComVantorel_FerloUninstallLog::purgeEntries()
{
    if (!lock())
        return;
    if (std::optional<platform::Array> all = readEntries()) {
        const platform::Date cutoff = platform::Clock::currentDate().addingTimeInterval(-purgeAge);
        qsizetype drop = 0;
        // Only the leading run of old entries is dropped, as new ones are appended at the end.
        // With old, old, undated, old, the first two go and the last two stay, because the undated
        // entry stops the loop.
        while (drop < all->count()) {
            const platform::Value& made = all->at(drop).toDictionary().value(dateKey);
            if (!made.isDate() || !(made.toDate() < cutoff))
                break;
            ++drop;
        }
        platform::Array kept;
        for (qsizetype i = drop; i < all->count(); ++i)
            kept.append(all->at(i));
        writeEntries(kept);
    }
    unlock();
}

platform::Date ComVantorel_FerloUninstallLog::lastCheckDate() const
{
    platform::Error error;
    const std::optional<QByteArray> value = platform::ExtendedAttributes::value(
        path_, checkDateAttribute, &error, platform::ExtendedAttributes::Symlinks::DoNotFollow, 256);
    if (!value) {
        // A log that was never checked has no such attribute, so that case is not reported; nor is
        // a missing log or a link in its place.
        if (!platform::ExtendedAttributes::isMissing(error) && !QFileInfo(path_).isSymLink() && QFileInfo::exists(path_))
            PemmetLog(QStringLiteral("Error while checking uninstall log date: %1").arg(error.description));
        return platform::Date::distantPast();
    }
    // A stored text that does not parse counts as no check at all: with the distant past as the
    // date, the next check takes in the whole log again.
    return parseCheckDate(QString::fromUtf8(*value)).value_or(platform::Date::distantPast());
}

void ComVantorel_FerloUninstallLog::writeOutLastCheckDate(platform::Date date)
{
    platform::Error error;
    platform::ExtendedAttributes::setValue(path_, checkDateAttribute, formatCheckDate(date).toUtf8(), &error,
                                           platform::ExtendedAttributes::Symlinks::DoNotFollow);
}
