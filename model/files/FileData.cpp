#include "model/files/FileData.h"

#include "model/files/Array.h"
#include "model/files/CurrentDateProxy.h"
#include "model/files/Date.h"
#include "model/files/FileContentTypeProxy.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/FolderFacts.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/NumberProxy.h"
#include "model/files/String.h"
#include "model/files/TextContentProxy.h"
#include "model/files/TextExtraction.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/FerloException.h"
#include "platform/files/FileTimes.h"
#include "platform/metadata/MetadataReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using platform::Array;
using platform::Date;
using platform::Dictionary;
using platform::Value;

struct ComVantorel_FerloFileData::MetadataItem {
    explicit MetadataItem(const QString& path) : reader(path) {}
    std::mutex mutex;
    platform::MetadataReader reader;
};

namespace {

QString resourceType(quint32 mode)
{
    using Types = ComVantorel_FerloFileData::ResourceTypes;
    switch (mode & S_IFMT) {
    case S_IFREG: return Types::regular;
    case S_IFDIR: return Types::directory;
    case S_IFLNK: return Types::symbolicLink;
    case S_IFIFO: return Types::namedPipe;
    case S_IFCHR: return Types::characterSpecial;
    case S_IFBLK: return Types::blockSpecial;
    case S_IFSOCK: return Types::socket;
    default: return Types::unknown;
    }
}

} // namespace

// ---------------------------------------------------------------- construction

QString ComVantorel_FerloFileData::_lastPathComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

QString ComVantorel_FerloFileData::_deletingLastPathComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return QString(QLatin1String(""));
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

ComVantorel_FerloFileData::ComVantorel_FerloFileData(Passkey, const QString& path, FolderFactsPtr facts)
    : folderFacts_(std::move(facts))
{
    setPath(path);
    originalPath_ = path;
}

ComVantorel_FerloFileData::~ComVantorel_FerloFileData() = default;

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::fileDataWithURL(const QUrl& url,
                                                                                     FolderFactsPtr facts)
{
    return std::make_shared<ComVantorel_FerloFileData>(Passkey{}, url.toLocalFile(), std::move(facts));
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::fileDataWithPath(const QString& path,
                                                                                      FolderFactsPtr facts)
{
    return std::make_shared<ComVantorel_FerloFileData>(Passkey{}, localPathOf(path), std::move(facts));
}

QString ComVantorel_FerloFileData::localPathOf(const QString& path)
{
    // A plain absolute path is what its URL gives back; only others (a
    // network-style "//host/..." path, a relative one) go through the URL.
    const bool plain = path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//"));
    return plain ? path : QUrl::fromLocalFile(path).toLocalFile();
}

bool ComVantorel_FerloFileData::isEqual(const platform::Object& other) const
{
    const auto* fileData = dynamic_cast<const ComVantorel_FerloFileData*>(&other);
    return fileData && fileData->URL() == URL();
}

std::size_t ComVantorel_FerloFileData::hash() const
{
    return qHash(URL());
}

QString ComVantorel_FerloFileData::description() const
{
    return QStringLiteral("<%1: 0x%2> %3")
        .arg(className(), QString::number(reinterpret_cast<quintptr>(this), 16), path());
}

platform::ObjectPtr ComVantorel_FerloFileData::copy() const
{
    return copyFileData();
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::copyFileData() const
{
    auto other = fileDataWithURL(URL(), folderFacts_);
    {
        std::lock_guard lock(propertyMutex_);
        other->ferloAttributes_ = ferloAttributes_;
        other->context_ = context_;
    }
    {
        std::lock_guard lock(metadataMutex_);
        other->mdItem_ = mdItem_;
    }
    other->subfolderLevel_.store(subfolderLevel_.load());
    other->sizesInvisibleFiles_.store(sizesInvisibleFiles_.load());
    std::lock_guard lock(cacheMutex_);
    other->cachedSize_ = cachedSize_;
    other->cachedFinderComment_ = cachedFinderComment_;
    return other;
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::self()
{
    return std::static_pointer_cast<ComVantorel_FerloFileData>(shared_from_this());
}

std::weak_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::weakSelf()
{
    return self();
}

// ---------------------------------------------------------------- properties

QUrl ComVantorel_FerloFileData::URL() const
{
    return QUrl::fromLocalFile(path());
}

void ComVantorel_FerloFileData::setURL(const QUrl& url)
{
    setPath(url.toLocalFile());
}

void ComVantorel_FerloFileData::setLocalPath(const QString& path)
{
    setPath(localPathOf(path));
}

void ComVantorel_FerloFileData::setPath(const QString& given)
{
    if (given.isEmpty())
        return;
    const QString resolved = folderFacts_ ? folderFacts_->resolvingParentLinks(given)
                                          : ComVantorel_FerloFolderFacts::resolvingParentLinksUncached(given);
    QString kept = resolved;
    {
        std::lock_guard lock(propertyMutex_);
        path_.swap(kept);
    }
    // The old path is let go here, outside the lock.
    dropCaches();
}

std::optional<Dictionary> ComVantorel_FerloFileData::ferloAttributes() const
{
    std::lock_guard lock(propertyMutex_);
    return ferloAttributes_;
}

void ComVantorel_FerloFileData::setFerloAttributes(std::optional<Dictionary> record)
{
    // The one held before is let go outside the lock.
    std::lock_guard lock(propertyMutex_);
    ferloAttributes_.swap(record);
}

std::optional<Dictionary> ComVantorel_FerloFileData::executionContext() const
{
    std::lock_guard lock(propertyMutex_);
    return context_;
}

void ComVantorel_FerloFileData::setExecutionContext(std::optional<Dictionary> context)
{
    // The one held before is let go outside the lock.
    std::lock_guard lock(propertyMutex_);
    context_.swap(context);
}

std::optional<Dictionary> ComVantorel_FerloFileData::parentContentsDB() const
{
    std::lock_guard lock(propertyMutex_);
    return parentContentsDB_;
}

void ComVantorel_FerloFileData::setParentContentsDB(std::optional<Dictionary> table)
{
    // The one held before is let go outside the lock.
    std::lock_guard lock(propertyMutex_);
    parentContentsDB_.swap(table);
}

QString ComVantorel_FerloFileData::originalPath() const
{
    std::lock_guard lock(propertyMutex_);
    return originalPath_;
}

std::thread::id ComVantorel_FerloFileData::sizeCalculatingThread() const
{
    std::lock_guard lock(propertyMutex_);
    return sizeCalculatingThread_;
}

void ComVantorel_FerloFileData::setSizeCalculatingThread(std::thread::id thread)
{
    std::lock_guard lock(propertyMutex_);
    sizeCalculatingThread_ = thread;
}

QString ComVantorel_FerloFileData::cachedTextContent() const
{
    std::lock_guard lock(propertyMutex_);
    return cachedTextContent_;
}

void ComVantorel_FerloFileData::setCachedTextContent(const QString& text)
{
    QString kept = text;
    std::lock_guard lock(propertyMutex_);
    cachedTextContent_.swap(kept);
}

std::shared_ptr<ComVantorel_FerloTextExtraction> ComVantorel_FerloFileData::joinTextExtraction(bool* runs)
{
    // Made outside the lock, under which nothing is let go or allocated.
    auto made = std::make_shared<ComVantorel_FerloTextExtraction>();
    std::lock_guard lock(propertyMutex_);
    *runs = !textExtraction_;
    if (*runs)
        textExtraction_.swap(made);
    return textExtraction_;
}

void ComVantorel_FerloFileData::endTextExtraction(const std::shared_ptr<ComVantorel_FerloTextExtraction>& extraction)
{
    std::shared_ptr<ComVantorel_FerloTextExtraction> ended;
    std::lock_guard lock(propertyMutex_);
    if (textExtraction_ == extraction)
        ended.swap(textExtraction_);
}

Value ComVantorel_FerloFileData::contextValue(const QString& key) const
{
    const std::optional<Dictionary> context = executionContext();
    return context ? context->value(key) : Value();
}

Value ComVantorel_FerloFileData::recordValue(const QString& key) const
{
    const std::optional<Dictionary> record = ferloAttributes();
    return record ? record->value(key) : Value();
}

void ComVantorel_FerloFileData::markContextDirty()
{
    if (std::optional<Dictionary> context = executionContext())
        context->setValue(ContextKeys::isDirty, true);
}

// ---------------------------------------------------------------- caches

void ComVantorel_FerloFileData::dropCaches()
{
    {
        std::lock_guard lock(cacheMutex_);
        attributes_.reset();
        cachedSize_ = 0;
        cachedFinderComment_.reset();
        cachedDateAdded_.reset();
        annotationNamesListed_ = false;
        annotationNames_.reset();
        pathAttributes_.clear();
        annotationAttributes_.clear();
    }
    QString dropped;
    {
        std::lock_guard lock(propertyMutex_);
        dropped.swap(cachedTextContent_);
    }
    _invalidateMetadata();
}

void ComVantorel_FerloFileData::invalidateCacheIncludingURL(bool includingURL)
{
    // The URL is made from the path on every read, so a fresh URL keeps
    // nothing of the old item; only the caches need dropping.
    (void)includingURL;
    dropCaches();
}

void ComVantorel_FerloFileData::invalidateCachedData()
{
    invalidateCacheIncludingURL(true);
}

void ComVantorel_FerloFileData::savePath()
{
    std::lock_guard lock(propertyMutex_);
    if (savedPath_.isEmpty())
        savedPath_ = path_;
}

void ComVantorel_FerloFileData::restorePath()
{
    QString saved;
    {
        std::lock_guard lock(propertyMutex_);
        saved = std::exchange(savedPath_, QString());
    }
    if (!saved.isEmpty())
        setLocalPath(saved);
}

std::optional<ComVantorel_FerloFileData::PosixAttributes> ComVantorel_FerloFileData::_posixAttributes()
{
    {
        std::lock_guard lock(cacheMutex_);
        if (attributes_)
            return attributes_;
    }
    const QString itemPath = path();
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(itemPath).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        const platform::Error error = platform::posixError(errno, QStringLiteral("statx"));
        PemmetLog(QStringLiteral("DEBUG: Could not get attributes for file %1: %2").arg(itemPath, error.description));
        return std::nullopt;
    }
    return _adoptPosixAttributes(info);
}

ComVantorel_FerloFileData::PosixAttributes ComVantorel_FerloFileData::_adoptPosixAttributes(const struct statx& info)
{
    PosixAttributes attributes = attributesOf(info);
    std::lock_guard lock(cacheMutex_);
    // A read racing with invalidation may store the older answer; the next
    // invalidation drops it again, as for any cache filled just before a change.
    attributes_ = attributes;
    return attributes;
}

ComVantorel_FerloFileData::PosixAttributes ComVantorel_FerloFileData::attributesOf(const struct statx& info)
{
    PosixAttributes attributes;
    attributes.mode = info.stx_mode;
    attributes.fileType = resourceType(info.stx_mode);
    attributes.size = info.stx_size;
    attributes.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    attributes.inode = info.stx_ino;
    attributes.userId = info.stx_uid;
    attributes.groupId = info.stx_gid;
    using Times = platform::FileTimes;
    attributes.creationDate = Times::creationDate(info);
    attributes.modificationDate = Times::dateOf(info.stx_mtime);
    attributes.accessDate = Times::dateOf(info.stx_atime);
    attributes.statusChangeDate = Times::dateOf(info.stx_ctime);
    return attributes;
}

void ComVantorel_FerloFileData::_invalidatePosixAttributes()
{
    std::lock_guard lock(cacheMutex_);
    attributes_.reset();
}

std::shared_ptr<ComVantorel_FerloFileData::MetadataItem> ComVantorel_FerloFileData::_metadataItem(bool* hasItem)
{
    if (hasItem)
        *hasItem = false;
    const std::optional<PosixAttributes> attributes = _posixAttributes();
    if (attributes && attributes->fileType == ResourceTypes::symbolicLink)
        return nullptr;
    std::lock_guard lock(metadataMutex_);
    if (!mdItem_) {
        if (!attributes)
            throw platform::FerloException(metadataException,
                                           QStringLiteral("Could not retrieve metadata for file: %1").arg(path()));
        mdItem_ = std::make_shared<MetadataItem>(path());
        // The type is told from the mode just read, without another stat.
        mdItem_->reader.setKnownFileMode(attributes->mode);
    }
    if (hasItem)
        *hasItem = true;
    return mdItem_;
}

Value ComVantorel_FerloFileData::_metadataValue(const QString& attributeName, bool* hasItem)
{
    const std::shared_ptr<MetadataItem> item = _metadataItem(hasItem);
    if (!item)
        return Value();
    std::lock_guard lock(item->mutex);
    return item->reader.value(attributeName);
}

std::optional<platform::FileTypes::TypeFacts> ComVantorel_FerloFileData::_metadataTypeFacts()
{
    const std::shared_ptr<MetadataItem> item = _metadataItem(nullptr);
    if (!item)
        return std::nullopt;
    std::lock_guard lock(item->mutex);
    return item->reader.typeFacts();
}

std::optional<QStringList> ComVantorel_FerloFileData::_metadataAttributeNames()
{
    const std::shared_ptr<MetadataItem> item = _metadataItem(nullptr);
    if (!item)
        return std::nullopt;
    std::lock_guard lock(item->mutex);
    platform::Error error;
    std::optional<QStringList> names = item->reader.attributeNames(&error);
    if (!names)
        throw platform::FerloException(metadataException,
                                       QStringLiteral("Could not retrieve metadata for file: %1").arg(path()));
    return names;
}

void ComVantorel_FerloFileData::_invalidateMetadata()
{
    std::lock_guard lock(metadataMutex_);
    mdItem_.reset();
}

// ---------------------------------------------------------------- wrapping

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::_wrapString(const QString& string, const QString& key)
{
    auto wrapper = ComVantorel_FerloString::ferloStringWithString(string);
    wrapper->link(weakSelf(), key);
    return wrapper;
}

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::_wrapDate(std::optional<Date> date, const QString& key)
{
    auto wrapper = ComVantorel_FerloDate::ferloDateWithDate(date);
    wrapper->link(weakSelf(), key);
    return wrapper;
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::_wrapArray(const Array& array, const QString& key)
{
    auto wrapper = ComVantorel_FerloArray::ferloArrayWithArray(array);
    wrapper->link(weakSelf(), key);
    return wrapper;
}

ComVantorel_FerloFileData::ArrayPtr ComVantorel_FerloFileData::_wrapArray(const QStringList& strings,
                                                                          const QString& key)
{
    auto wrapper = ComVantorel_FerloArray::ferloArrayWithStrings(strings);
    wrapper->link(weakSelf(), key);
    return wrapper;
}

ComVantorel_FerloFileData::NumberPtr ComVantorel_FerloFileData::_wrapNumber(const Value& number, const QString& key)
{
    auto wrapper = ComVantorel_FerloNumberProxy::ferloNumberWithNumber(number);
    wrapper->link(weakSelf(), key);
    return wrapper;
}

// ---------------------------------------------------------------- record access

ComVantorel_FerloFileData::DatePtr ComVantorel_FerloFileData::lastErrorTime()
{
    const Value time = recordValue(RecordKeys::lastExecutionErrorTime);
    return _wrapDate(time.isDate() ? std::optional<Date>(time.toDate()) : std::nullopt,
                     QStringLiteral("lastErrorTime"));
}

void ComVantorel_FerloFileData::setLastErrorTime(std::optional<Date> time)
{
    std::optional<Dictionary> record = ferloAttributes();
    if (!record)
        return;
    if (time)
        record->setValue(RecordKeys::lastExecutionErrorTime, *time);
    else
        record->remove(RecordKeys::lastExecutionErrorTime);
}

ComVantorel_FerloFileData::StringPtr ComVantorel_FerloFileData::lastErrorMessage()
{
    return _wrapString(recordValue(RecordKeys::lastErrorMessage).toString(), QStringLiteral("lastErrorMessage"));
}

void ComVantorel_FerloFileData::setLastErrorMessage(const QString& message)
{
    std::optional<Dictionary> record = ferloAttributes();
    if (!record)
        return;
    if (message.isNull())
        record->remove(RecordKeys::lastErrorMessage);
    else
        record->setValue(RecordKeys::lastErrorMessage, message);
}

std::optional<platform::Error> ComVantorel_FerloFileData::lastError() const
{
    const Value stored = recordValue(RecordKeys::lastError);
    if (!stored.isDictionary())
        return std::nullopt;
    const Dictionary error = stored.toDictionary();
    const Value domain = error.value(RecordKeys::errorDomain);
    const Value code = error.value(RecordKeys::errorCode);
    if (domain.isNull() || !code.isNumber())
        return std::nullopt;
    return platform::Error{domain.toString(), qint32(code.toInteger()),
                           error.value(RecordKeys::errorDescription).toString()};
}

void ComVantorel_FerloFileData::setLastError(const std::optional<platform::Error>& error)
{
    if (!error)
        return;
    std::optional<Dictionary> record = ferloAttributes();
    if (!record)
        return;
    QString description = error->description;
    if (description.isEmpty() && error->domain == QLatin1String("NSPOSIXErrorDomain"))
        description = QString::fromLocal8Bit(std::strerror(int(error->code)));
    Dictionary stored{{RecordKeys::errorDomain, error->domain}, {RecordKeys::errorCode, error->code}};
    if (!description.isEmpty())
        stored.setValue(RecordKeys::errorDescription, description);
    record->setValue(RecordKeys::lastError, stored);
}

std::optional<Dictionary> ComVantorel_FerloFileData::currentValueCache()
{
    std::optional<Dictionary> record = ferloAttributes();
    if (!record)
        return std::nullopt;
    Dictionary caches;
    const Value stored = record->value(RecordKeys::valueCache);
    if (stored.isDictionary()) {
        caches = stored.toDictionary();
    } else {
        record->setValue(RecordKeys::valueCache, caches);
        markContextDirty();
    }
    const platform::ObjectPtr rule = contextValue(ContextKeys::currentRule).toObject();
    const auto* identified = dynamic_cast<const ComVantorel_FerloIdentifiedRule*>(rule.get());
    const QString identifier = identified ? identified->identifierString() : QString();
    if (identifier.isEmpty())
        return std::nullopt;
    const Value entry = caches.value(identifier);
    if (entry.isDictionary())
        return entry.toDictionary();
    Dictionary fresh;
    caches.setValue(identifier, fresh);
    markContextDirty();
    return fresh;
}

int ComVantorel_FerloFileData::compareByDateAdded(ComVantorel_FerloFileData& other)
{
    const double mine = dateAdded()->timeIntervalSinceReferenceDate();
    const double theirs = other.dateAdded()->timeIntervalSinceReferenceDate();
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// ---------------------------------------------------------------- FileItem / FileDataView

QString ComVantorel_FerloFileData::path() const
{
    std::lock_guard lock(propertyMutex_);
    return path_;
}

QString ComVantorel_FerloFileData::displayName() const
{
    QString shown = _lastPathComponent(path());
    return shown.replace(QLatin1Char(':'), QLatin1Char('/'));
}

QString ComVantorel_FerloFileData::displayPath() const
{
    return pemmetThreadSafeManager().pemmetDisplayPathForPath(path());
}

QString ComVantorel_FerloFileData::filePath() const
{
    return path();
}

QString ComVantorel_FerloFileData::directoryPath() const
{
    return _deletingLastPathComponent(path());
}

QString ComVantorel_FerloFileData::originalDirectoryPath() const
{
    return _deletingLastPathComponent(originalPath());
}

QString ComVantorel_FerloFileData::watchedDirectoryPath() const
{
    return contextValue(ContextKeys::watchedDirectory).toString();
}
