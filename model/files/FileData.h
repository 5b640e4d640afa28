#pragma once

#include "model/files/FileAttributeReader.h"
#include "model/files/FileDataView.h"
#include "model/files/FileItem.h"
#include "model/files/HiddenItems.h"
#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/ShortLock.h"
#include "platform/core/ShortStringHash.h"
#include "platform/core/Value.h"
#include "platform/metadata/FileTypes.h"
#include "platform/predicates/KeyValueSource.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

struct statx;
class ComVantorel_FerloString;
class ComVantorel_FerloDate;
class ComVantorel_FerloArray;
class ComVantorel_FerloNumberProxy;
class ComVantorel_FerloFileSizeProxy;
class ComVantorel_FerloFileContentTypeProxy;
class ComVantorel_FerloTextContentProxy;
class ComVantorel_FerloTextExtraction;
class ComVantorel_FerloCurrentDateProxy;
class ComVantorel_FerloChildFileDataEnumerator;
class ComVantorel_FerloFolderFacts;
class ComVantorel_PemmetSpotlightInfo;
namespace platform {
class MetadataReader;
}

// One file or folder as the rules see it.
//
// The object holds the item's path and reads every attribute a condition can
// test lazily from the file system, its extended attributes and the metadata
// layer. It carries two dictionaries it does not own:
// - the per-file record (`ferloAttributes`), an entry of the folder's file
//   database shared by reference, so that what the object writes there
//   ("Date Added", "ValueCache", ...) is what the database stores;
// - the execution context (`executionContext`), one dictionary shared by every
//   file data object of one processing pass.
// Both stay unset (nullopt) until the creator sets them.
//
// Objects are always held by shared_ptr (make them with fileDataWithURL or
// fileDataWithPath): the value wrappers link back to their file data weakly.
// A processing pass gives every object it makes the pass's folder facts
// (ComVantorel_FerloFolderFacts), so that what holds for a whole folder or
// file system is found out once per pass, not once per file; the objects it
// makes for descendants, copies and enclosing folders share them.
//
// Attribute access. Conditions read attributes by key through valueForKey(),
// which resolves the key through ONE attribute table (key -> getter, plus
// prefix rows such as "ferlospot:"; see FileData.cpp): a member is readable by
// key once the table has its row. Every getter that answers a string, date, list or number
// answers it wrapped (ComVantorel_FerloString, _FerloDate, _FerloArray,
// _FerloNumberProxy) with the key it was read under; booleans, sizes, the
// label colour and the attribute proxies are answered as they are. The
// FileItem/FileDataView interfaces (path(), displayName(), icon(),
// displayPath(), filePath(), ...) answer plain strings for code that is not a
// condition; valueForKey("path") and valueForKey("displayName") answer them
// wrapped.
//
// Failures that leave a value unknown raise platform::FerloException named
// "FerloRuleEvaluationException" (with a reason naming the item), "Sizing
// error" (size), "FerloMetadataException" (metadata item); the worker
// catches them per file and per rule.
//
// Threads. The worker uses an object on one thread; the pane's info panel and
// the size and text proxies read it from background threads. Therefore:
// - the record, context, parent table, URL, original path, cached text and
//   size thread are read and replaced under a lock (another thread never sees
//   a half-written reference; the dictionaries themselves are not guarded);
// - every cache (file-system attributes, annotation names, metadata reader,
//   size, comment, date added, sub-item count, size proxy) is read, filled
//   and dropped under the cache lock; slow work (measuring, reading
//   metadata) happens outside it or under the metadata lock of its own.
//
// The class is implemented in these files:
//   FileData.cpp            the object, record, context, caches, wrappers, key table
//   FileDataAttributes.cpp  the file attributes and setters, OpenMeta tags
//   FileDataCounters.cpp    the directory counter
//   FileDataMetadata.cpp    metadata by name, built-in attributes, photo date, kind
//                           family, download source, attribute proxies' accessors
//   FileDataScripts.cpp     script conditions
//   FileDataDescendants.cpp enumerator, descendant lookup and joined descendants,
//                           sibling ranking
class ComVantorel_FerloFileData final : public platform::Object,
                                        public ComVantorel_FerloFileItem,
                                        public ComVantorel_FerloFileDataView,
                                        public platform::KeyValueSource {
    struct Passkey {};

public:
    using StringPtr = std::shared_ptr<ComVantorel_FerloString>;
    using DatePtr = std::shared_ptr<ComVantorel_FerloDate>;
    using ArrayPtr = std::shared_ptr<ComVantorel_FerloArray>;
    using NumberPtr = std::shared_ptr<ComVantorel_FerloNumberProxy>;
    using SpotlightInfoPtr = std::shared_ptr<const ComVantorel_PemmetSpotlightInfo>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFileData"); }

    // Keys of the per-file record that this class reads or writes.
    struct RecordKeys {
        static inline const QString dateAdded = QStringLiteral("Date Added");
        static inline const QString dateMoved = QStringLiteral("Date Moved");
        static inline const QString dateMatched = QStringLiteral("Date Matched");
        static inline const QString lastExecutionErrorTime = QStringLiteral("Last Execution Error Time");
        static inline const QString lastErrorMessage = QStringLiteral("Last Error Message");
        static inline const QString lastError = QStringLiteral("Last Error");
        static inline const QString valueCache = QStringLiteral("ValueCache");
        static inline const QString contents = QStringLiteral("Contents");
        static inline const QString updatedCachedValues = QStringLiteral("UpdatedCachedValues");
        // Inside "Last Error".
        static inline const QString errorDomain = QStringLiteral("domain");
        static inline const QString errorCode = QStringLiteral("code");
        static inline const QString errorDescription = QStringLiteral("localizedDescription");
    };

    // Keys of the execution context.
    struct ContextKeys {
        static inline const QString mapDict = QStringLiteral("Map Dict");
        static inline const QString watchedDirectory = QStringLiteral("Watched Directory");
        static inline const QString processTime = QStringLiteral("Process Time");
        static inline const QString scanInvisibles = QStringLiteral("Scan Invisibles");
        static inline const QString triggerPaths = QStringLiteral("Trigger Paths");
        static inline const QString textContentQueryCache = QStringLiteral("Text Content Query Cache");
        static inline const QString isDirty = QStringLiteral("Is Dirty");
        static inline const QString currentRule = QStringLiteral("Current Rule");
        static inline const QString currentPredicate = QStringLiteral("Current Predicate");
        static inline const QString dateLastMatched = QStringLiteral("Date Last Matched");
        static inline const QString maxSubdirLevel = QStringLiteral("Max Subdir Level");
        static inline const QString sortedValuesCaches = QStringLiteral("Sorted Values Caches");
        static inline const QString previewMode = QStringLiteral("Preview Mode");
    };

    // Exception names and the prefixes that valueForUndefinedKey understands.
    static inline const QString ruleEvaluationException = QStringLiteral("FerloRuleEvaluationException");
    static inline const QString metadataException = QStringLiteral("FerloMetadataException");
    static inline const QString sizingErrorException = QStringLiteral("Sizing error");
    static inline const QString undefinedKeyException = QStringLiteral("NSUnknownKeyException");
    static inline const QString builtInPrefix = QStringLiteral("ferlobuiltin:");
    static inline const QString spotlightPrefix = QStringLiteral("ferlospot:");

    // What `fileType` answers.
    struct ResourceTypes {
        static inline const QString regular = QStringLiteral("Regular");
        static inline const QString directory = QStringLiteral("Directory");
        static inline const QString symbolicLink = QStringLiteral("SymbolicLink");
        static inline const QString namedPipe = QStringLiteral("NamedPipe");
        static inline const QString characterSpecial = QStringLiteral("CharacterSpecial");
        static inline const QString blockSpecial = QStringLiteral("BlockSpecial");
        static inline const QString socket = QStringLiteral("Socket");
        static inline const QString unknown = QStringLiteral("Unknown");
    };

    // The file-system attributes of the item, from one statx that does not
    // follow a final symbolic link (a link is described itself).
    struct PosixAttributes {
        quint32 mode = 0;
        QString fileType; // one of ResourceTypes
        quint64 size = 0;
        quint64 device = 0; // the file-system number
        quint64 inode = 0;
        quint32 userId = 0;
        quint32 groupId = 0;
        std::optional<platform::Date> creationDate; // as platform::FileTimes::creationDate tells it
        platform::Date modificationDate;
        platform::Date accessDate;
        platform::Date statusChangeDate;
    };

    // The "not found" rank of getRank.
    static constexpr quint64 notFound = quint64(std::numeric_limits<qint64>::max());

    // Items the descendant enumerator cannot read go to such a handler (path,
    // error); answering true goes on with the walk, false stops it.
    using DescendantErrorHandler = std::function<bool(const QString& path, const platform::Error& error)>;

    // ------------------------------------------------------------ construction (FileData.cpp)

    using FolderFactsPtr = std::shared_ptr<ComVantorel_FerloFolderFacts>;
    static std::shared_ptr<ComVantorel_FerloFileData> fileDataWithURL(const QUrl& url, FolderFactsPtr facts = nullptr);
    static std::shared_ptr<ComVantorel_FerloFileData> fileDataWithPath(const QString& path,
                                                                       FolderFactsPtr facts = nullptr);
    // Use the two class operations above; the key keeps others out.
    ComVantorel_FerloFileData(Passkey, const QString& path, FolderFactsPtr facts);
    ~ComVantorel_FerloFileData() override;
    ComVantorel_FerloFileData(const ComVantorel_FerloFileData&) = delete;
    ComVantorel_FerloFileData& operator=(const ComVantorel_FerloFileData&) = delete;

    // Equal when the other object is file data with an equal URL; the hash is the URL's.
    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "<ComVantorel_FerloFileData: 0x...> /the/path"
    QString description() const override;
    // A new object on the same URL sharing this one's record and context (the
    // same dictionaries); it takes over the metadata reader, subfolder level,
    // hidden-files flag, cached size and cached comment. Its originalPath is
    // the current path.
    platform::ObjectPtr copy() const override;
    std::shared_ptr<ComVantorel_FerloFileData> copyFileData() const;

    // ------------------------------------------------------------ properties (FileData.cpp)

    QUrl URL() const;
    // Stores the URL with the symbolic links of its parent folders resolved
    // (the last component stays as it is) and drops the caches as
    // invalidateCacheIncludingURL(false) does. An empty URL changes nothing.
    void setURL(const QUrl& url);
    // The same for the file URL of `path`, without making the URL: an
    // action that moved the item knows its new path.
    void setLocalPath(const QString& path);

    std::optional<platform::Dictionary> ferloAttributes() const;
    void setFerloAttributes(std::optional<platform::Dictionary> record);
    std::optional<platform::Dictionary> executionContext() const;
    void setExecutionContext(std::optional<platform::Dictionary> context);
    // The "Contents" table of the parent folder's record, in which this
    // item's record is an entry.
    std::optional<platform::Dictionary> parentContentsDB() const;
    void setParentContentsDB(std::optional<platform::Dictionary> table);
    // The pass's folder facts given at creation; null when none.
    const FolderFactsPtr& folderFacts() const { return folderFacts_; }

    bool sizesInvisibleFiles() const { return sizesInvisibleFiles_.load(); }
    void setSizesInvisibleFiles(bool on) { sizesInvisibleFiles_.store(on); }
    // The path given at creation, before any change.
    QString originalPath() const;
    // The thread that computes the size for display; a default id when none.
    std::thread::id sizeCalculatingThread() const;
    void setSizeCalculatingThread(std::thread::id thread);
    // Depth below the watched folder; 0 for its direct children.
    quint64 subfolderLevel() const { return subfolderLevel_.load(); }
    void setSubfolderLevel(quint64 level) { subfolderLevel_.store(level); }
    // The extracted text of the file (set by the text-content proxy); null when none.
    QString cachedTextContent() const;
    void setCachedTextContent(const QString& text);
    // The extraction of the text under way, shared by the text proxies that
    // read the text meanwhile. When there is none, one is made, `*runs` is
    // set and the caller runs it, then ends it with endTextExtraction (after
    // keeping the text, so that a later reader finds it).
    std::shared_ptr<ComVantorel_FerloTextExtraction> joinTextExtraction(bool* runs);
    void endTextExtraction(const std::shared_ptr<ComVantorel_FerloTextExtraction>& extraction);

    // ------------------------------------------------------------ caches (FileData.cpp)

    // With `includingURL` the URL is made afresh as well. Either way the
    // file-system attributes, listed annotation names, cached size, cached
    // comment, cached text, cached date added and the metadata reader are
    // dropped; the sub-item count, the size proxy, the counters, record and
    // context stay.
    void invalidateCacheIncludingURL(bool includingURL);
    // invalidateCacheIncludingURL(true); actions call it after changing the item.
    void invalidateCachedData();
    // Remembers the current path unless one is remembered already (the first wins).
    void savePath();
    // Goes back to the remembered path (through setURL) and forgets it; nothing
    // when none is remembered.
    void restorePath();

    // The item's file-system attributes, read once and cached; nothing (after
    // a debug log line) when the read fails, and the next call tries again.
    std::optional<PosixAttributes> _posixAttributes();
    void _invalidatePosixAttributes();
    // Caches `info` (read as _posixAttributes reads) as the item's attributes.
    PosixAttributes _adoptPosixAttributes(const struct statx& info);
    // The attributes `info` tells.
    static PosixAttributes attributesOf(const struct statx& info);

    // The item's metadata, from one platform::MetadataReader made on first use
    // and kept until invalidation. A symbolic link has none: *hasItem is set
    // false and the value is null. An item that cannot be examined (it does
    // not exist) raises "FerloMetadataException" ("Could not retrieve metadata
    // for file: %1"). The reader is used under a lock of its own, so any
    // thread may ask.
    platform::Value _metadataValue(const QString& attributeName, bool* hasItem = nullptr);
    // The item's type as its metadata tells it (kMDItemKind and the content
    // types), without making the values; nothing for a link, and raising as
    // _metadataValue does.
    std::optional<platform::FileTypes::TypeFacts> _metadataTypeFacts();
    // The names of the attributes the item has values for; nothing for a link.
    std::optional<QStringList> _metadataAttributeNames();
    void _invalidateMetadata();

    // ------------------------------------------------------------ wrapping (FileData.cpp)

    // A wrapper of the value linked to this object under `key`. A missing
    // date gives a null-date wrapper (ferloIsEmpty) carrying this object and
    // the key; a missing list the empty list; a number may be missing (null).
    StringPtr _wrapString(const QString& string, const QString& key);
    DatePtr _wrapDate(std::optional<platform::Date> date, const QString& key);
    ArrayPtr _wrapArray(const platform::Array& array, const QString& key);
    ArrayPtr _wrapArray(const QStringList& strings, const QString& key);
    NumberPtr _wrapNumber(const platform::Value& number, const QString& key);

    // ------------------------------------------------------------ record access (FileData.cpp)

    // "Last Execution Error Time" (null date when absent); nullopt removes it.
    DatePtr lastErrorTime();
    void setLastErrorTime(std::optional<platform::Date> time);
    // "Last Error Message" ("" when absent); a null string removes it.
    StringPtr lastErrorMessage();
    void setLastErrorMessage(const QString& message);
    // "Last Error" as {"domain", "code", "localizedDescription"}. Setting
    // nothing changes nothing; an error without a description in the POSIX
    // domain gets the system's text for its code.
    std::optional<platform::Error> lastError() const;
    void setLastError(const std::optional<platform::Error>& error);

    // The value cache of the rule in the context's "Current Rule" (a
    // ComVantorel_FerloIdentifiedRule): the record's "ValueCache" entry under
    // the rule's identifier, each level made (and "Is Dirty" set) when
    // missing. Without a rule identifier nothing is answered, though a
    // missing "ValueCache" is still made. Without a record nothing is made.
    std::optional<platform::Dictionary> currentValueCache();

    // Orders by dateAdded, oldest first (-1, 0, 1).
    int compareByDateAdded(ComVantorel_FerloFileData& other);

    // ------------------------------------------------------------ key-value access (FileData.cpp)

    // The attribute of that key, through the attribute table. A key the table
    // lacks goes to valueForUndefinedKey.
    platform::Value valueForKey(const QString& key);
    // The same through a reader made once for many items.
    static ComVantorel_FerloFileAttributeReader attributeReader(const QString& key);
    platform::Value valueForKey(const ComVantorel_FerloFileAttributeReader& reader);
    // "ferlobuiltin:<name>" is valueForKey(name); "ferlospot:<name>" is the
    // metadata attribute of that name (spotlightValueForAttribute); any other
    // key raises undefinedKeyException.
    platform::Value valueForUndefinedKey(const QString& key);
    // What a condition's key path reads (platform::KeyValueSource): the
    // attribute of that key, as valueForKey answers it. Attribute keys have
    // no parts, so a key path is one key.
    platform::Value valueForKeyPath(const QString& keyPath) override { return valueForKey(keyPath); }
    // Whether the table has a row for `key` (prefixed keys excluded), and all its keys, sorted.
    static bool hasAttributeKey(const QString& key);
    static QStringList attributeKeys();

    // ------------------------------------------------------------ FileItem / FileDataView (FileData.cpp)

    QString path() const override;          // the URL's path
    QString displayName() const override;   // name() with ":" shown as "/"
    QString icon() const override;          // icon-theme name of the item's type (FileDataAttributes.cpp)
    QString displayPath() const override;   // "~/..." form of the path
    QString filePath() const override;
    QString directoryPath() const override;
    QString originalDirectoryPath() const override;
    QString watchedDirectoryPath() const override;

    // ------------------------------------------------------------ file attributes (FileDataAttributes.cpp)

    StringPtr displayBasename();
    StringPtr displayExtension();
    StringPtr displaySmartExtension();
    bool isDirectory();
    // A directory; no folder is a single document (package) on this system.
    bool isFolder();
    // A symbolic link (the stand-in for aliases).
    bool isAlias();
    bool exists();
    StringPtr name();
    StringPtr directory();
    StringPtr basename();
    StringPtr extension();
    ArrayPtr displayExtensions();
    StringPtr originalDirectory();
    StringPtr originalDirectoryName();
    StringPtr originalDirectoryRelativeToWatchedFolder();
    StringPtr watchedDirectory();
    bool isWatchedDirectory();
    // One of ResourceTypes; a link reports symbolicLink.
    StringPtr fileType();
    platform::Date currentDate();
    // The context's "Process Time", else now.
    DatePtr processTime();
    // The same date, unwrapped.
    platform::Date processDate();
    DatePtr creationDate();
    DatePtr modificationDate();
    DatePtr accessDate();
    DatePtr dateAdded();
    DatePtr dateMatched();
    // The same values as creationDate, modificationDate, accessDate, keyed by those names.
    DatePtr dateCreated();
    DatePtr dateModified();
    DatePtr dateAccessed();
    // The period markers (ComVantorel_FerloPeriodMarker), recognised by identity.
    platform::Value today();
    platform::Value thisWeek();
    platform::Value thisMonth();
    platform::Value thisQuarter();
    platform::Value thisYear();
    NumberPtr subitemCount();
    // Bytes of the item (a folder: all it holds; hidden files only with
    // sizesInvisibleFiles). 0 is measured again on every call.
    quint64 size();
    bool isEmpty();
    bool isBusy();
    bool isBSDLocked();
    bool isFinderLocked();
    bool isInvisible();
    ArrayPtr tags();
    // The tags as tags() answers them, unwrapped and not kept; raises as it does.
    QStringList plainTags();
    ArrayPtr keywords();
    StringPtr finderComment();
    // Colour index 0 to 7 (the label colour table maps it to the stored label number).
    unsigned labelColor();
    QString pathSeparator() const { return QStringLiteral("/"); }
    // Script-condition keys: the object itself.
    std::shared_ptr<ComVantorel_FerloFileData> shellScript();
    std::shared_ptr<ComVantorel_FerloFileData> appleScript();
    std::shared_ptr<ComVantorel_FerloFileData> javaScript();
    // The file-system number of the item's volume (integer).
    platform::Value filesystemIdentifier();
    bool isSmartFolder();
    ArrayPtr allAttributes();
    ArrayPtr openMetaTags();
    quint64 persistentCounterValue();
    quint64 nonpersistentCounterValue();

    // Setters for actions.
    // Stores the tags; raises "FerloRuleEvaluationException" when they cannot be written.
    void setTags(const QStringList& tags);
    // Keywords are kept inside documents, which this system does not rewrite:
    // answers false with an error (never reports success for nothing).
    bool setKeywords(const QStringList& keywords, platform::Error* error);
    // Remembers the comment for later reads of this object; writes nothing.
    void setFinderComment(const QString& comment);
    // Colour index 0 to 7; false with *error when it cannot be stored.
    bool setLabelColor(unsigned colourIndex, platform::Error* error = nullptr);
    // Writes the tags with the OpenMeta tool ("OMToolPath"); false with
    // *error when no tool is set up or it fails.
    bool setOpenMetaTags(const QStringList& tags, platform::Error* error = nullptr);

    // ------------------------------------------------------------ direct reads (FileDataAttributes.cpp)

    // The cheap attributes a comparison reads of every item of a pass, read
    // without a wrapper and without allocating: what the getter of the same
    // key answers, unwrapped, for a comparison that has worked out that the
    // plain value compares as the wrapper would.
    enum class DirectAttribute : quint8 { none, name, displayName, extension, creationDate, modificationDate };
    // The direct attribute of `key` ("name", "displayName", "extension",
    // "creationDate" or "dateCreated", "modificationDate" or
    // "dateModified"); none for others.
    static DirectAttribute directAttribute(const QString& key);
    static bool isDirectText(DirectAttribute attribute)
    {
        return attribute == DirectAttribute::name || attribute == DirectAttribute::displayName
            || attribute == DirectAttribute::extension;
    }
    static bool isDirectDate(DirectAttribute attribute)
    {
        return attribute == DirectAttribute::creationDate || attribute == DirectAttribute::modificationDate;
    }
    // The text of name, displayName or extension, as a view into `holder`,
    // which keeps the characters (the item's path, shared, not copied).
    QStringView directText(DirectAttribute attribute, QString& holder);
    // The date of creationDate or modificationDate as its wrapper compares
    // it: the distant past when none is known (logged as the getter logs).
    platform::Date directDate(DirectAttribute attribute);

    // What valueForKey(reader) answers, unwrapped as a wrapper's plainValue()
    // (FileDataPlainValues.cpp). A format token reads the names, extensions
    // and dates of every item it renders, which are read here without the
    // wrapper a condition gets; other keys are unwrapped from valueForKey.
    platform::Value plainValueForKey(const ComVantorel_FerloFileAttributeReader& reader);
    // The text plainValueForKey answers for the names and extensions (name,
    // displayName, extension, displayBasename, displayExtension,
    // displaySmartExtension), as a view into `holder`, which keeps the
    // characters: a name pattern renders these of every item it renames
    // without making a value of each. None for every other attribute.
    std::optional<QStringView> plainText(const ComVantorel_FerloFileAttributeReader& reader, QString& holder);
    // The date plainValueForKey answers for the creation and modification
    // dates (the distant past when none is known); none for other attributes.
    std::optional<platform::Date> plainDate(const ComVantorel_FerloFileAttributeReader& reader);
    // The text finderComment() answers, read plainly for a move or copy
    // that carries the comment along: the remembered comment, else one read
    // of the comment attribute, decomposed. None where that read fails: the
    // caller then asks finderComment(), which knows the other sources.
    std::optional<QString> plainFinderComment();

    // Directory counter, while the caller holds the directory's lock file.
    // Counters go up to the largest signed 64-bit number (what name tokens
    // show). A stored counter at it (or beyond) has no next number: the
    // session is refused (false, EOVERFLOW in *error) and nothing is stored
    // at its end; a step past it is refused alike.
    bool startCounterSessionForPath(const QString& directory, platform::Error* error = nullptr);
    bool incrementCounterValue(platform::Error* error = nullptr);
    void endCounterSessionForPath(const QString& directory);
    // "user.com.vantorel.Ferlo.DirectoryCounter"
    static QByteArray directoryCounterAttribute();
    // Colour index -> stored label number.
    static const std::array<int, 8>& labelColourTable();

    // ------------------------------------------------------------ metadata, source, derived (FileDataMetadata.cpp)

    // The built-in attributes: name -> info ("dateTaken").
    static const QHash<QString, SpotlightInfoPtr>& builtInAttributesDict();
    static QList<SpotlightInfoPtr> builtInAttributes();
    static SpotlightInfoPtr infoForBuiltInAttribute(const QString& name);
    // 1970-01-01 00:00:00 UTC and the distant past: photo dates that mean none.
    static const QList<platform::Date>& zeroDates();

    // The metadata attribute `name` ("ferlospot:<name>"), wrapped by its
    // type with the whole prefixed key, or the typed empty value.
    platform::Value spotlightValueForAttribute(const QString& name);
    DatePtr dateTaken();
    StringPtr kind();
    StringPtr kindCategoryString();
    StringPtr contentType();
    ArrayPtr contentTypes();
    StringPtr spotlightContentType();
    ArrayPtr sources();
    StringPtr source();
    StringPtr sourceDomain();
    StringPtr baseSourceDomain();
    StringPtr coreSourceDomain();
    std::optional<platform::DateComponents> _parseImageDateString(const QString& text);
    std::optional<platform::Date> _dateFromDateTakenString(const QString& text, const QTimeZone& timeZone);

    // The attribute proxies. sizeObject is made once and kept (in
    // cachedSizeProxy_, under the cache lock); the others are new on every call.
    std::shared_ptr<ComVantorel_FerloFileSizeProxy> sizeObject();
    std::shared_ptr<ComVantorel_FerloFileContentTypeProxy> typeObject();
    std::shared_ptr<ComVantorel_FerloTextContentProxy> textContent();
    std::shared_ptr<ComVantorel_FerloCurrentDateProxy> currentDateProxy();

    // ------------------------------------------------------------ script conditions (FileDataScripts.cpp)

    // `script` is a ComVantorel_FerloShellScript or a ComVantorel_PemmetFileAlias
    // of a script file; true when it exits with status 0.
    bool passesShellScript(const platform::Value& script);
    // `script` is a ComVantorel_FerloOSAScript.
    bool passesAppleScript(const platform::Value& script);
    bool passesJavaScript(const platform::Value& script);
    bool passesOSAScript(const platform::Value& script, const QString& languageName);

    // ------------------------------------------------------------ descendants (FileDataDescendants.cpp)

    // A walk of the folder's descendants, hidden items among them unless
    // `hidden` leaves them out (see ComVantorel_FerloChildFileDataEnumerator).
    std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
    enumeratorForDescendants(ComVantorel_FerloHiddenItems hidden = ComVantorel_FerloHiddenItems::included);
    std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
    enumeratorForDescendantsWithErrorHandler(DescendantErrorHandler handler, ComVantorel_FerloHiddenItems hidden =
                                                                                 ComVantorel_FerloHiddenItems::included);
    // The file data of a descendant joined to its record (records made for
    // new items, renamed ones followed through the context's "Map Dict").
    // `itemStat`, when given, is the item's statx as the caller's walk has
    // just read it (see ComVantorel_FerloDescendantWalk::fileStatx): it
    // serves the record lookup and the item's file-system attributes, which
    // are then not read again. `directoryFd`, when not negative, is the walk's
    // descriptor of the folder holding the item (see
    // ComVantorel_FerloFileDBEntryLookup).
    std::shared_ptr<ComVantorel_FerloFileData> fileDataForDescendantAtURL(const QUrl& url,
                                                                          const struct statx* itemStat = nullptr,
                                                                          int directoryFd = -1);
    // The same for a local path, as a walk has it: no URL made per item.
    std::shared_ptr<ComVantorel_FerloFileData> fileDataForDescendantAtPath(const QString& localPath,
                                                                           const struct statx* itemStat = nullptr,
                                                                           int directoryFd = -1);
    // What holds for every item a walk of this folder meets, found once per
    // walk rather than once per item: whether the folder is a saved search,
    // and whether the paths the walk makes below it are already as setPath
    // would resolve them (true when the folder's own path has no link left
    // to resolve, since a walk enters no link).
    struct WalkedItemFacts {
        bool smartFolder = false;
        bool pathsResolved = false;
    };
    WalkedItemFacts walkedItemFacts();
    // fileDataForDescendantAtPath for an item met by a walk with `facts`.
    std::shared_ptr<ComVantorel_FerloFileData> fileDataForWalkedDescendant(const QString& localPath,
                                                                           const WalkedItemFacts& facts,
                                                                           const struct statx* itemStat,
                                                                           int directoryFd);
    // A descendant already joined to its record (by the lookup above, or by
    // ComVantorel_FerloWalkedItemJoin, which does its work once per folder).
    struct JoinedItem {
        // As setPath would leave it: no link left to resolve.
        QString path;
        platform::Dictionary record;
        platform::Dictionary context;
        std::optional<platform::Dictionary> parentContents;
        quint64 subfolderLevel = 0;
        // The walk's read of the item, adopted as its attributes; none to
        // read them when first asked.
        const struct statx* itemStat = nullptr;
        // Seen for the first time: its date added is fixed now.
        bool isNew = false;
    };
    // The file data of `item`, sharing this folder's facts.
    std::shared_ptr<ComVantorel_FerloFileData> joinedDescendant(JoinedItem&& item) const;
    // Use joinedDescendant; the key keeps others out.
    ComVantorel_FerloFileData(Passkey, JoinedItem&& item, FolderFactsPtr facts);
    // Entries {"url", "value"} of the siblings, largest value first.
    platform::Array siblingsSortedByKey(const QString& key);
    // Position in siblingsSortedByKey (notFound when absent) and its length.
    void getRank(quint64* rank, quint64* count, const QString& key);
    // The folder that holds this item, sharing `context` and the parent's
    // "Contents" table, one level above it: how siblings are reached.
    std::shared_ptr<ComVantorel_FerloFileData> enclosingFolderSharingContext(const platform::Dictionary& context) const;

private:
    // The path a file URL made of `path` gives back.
    static QString localPathOf(const QString& path);
    // The text of `extension`, without the wrapper a condition gets.
    QString extensionText() const;
    // The texts of displayBasename, displayExtension and
    // displaySmartExtension, without their wrappers (FileDataPlainValues.cpp).
    QString displayBasenameText() const;
    QString displayExtensionText() const;
    QString displaySmartExtensionText() const;
    // The extension of `itemPath` as a view into it; for a path that must
    // be cleaned first, a view into *cleaned, which is set to hold it.
    static QStringView extensionOf(const QString& itemPath, QString* cleaned);
    // The dates creationDate and modificationDate wrap; none when unknown.
    std::optional<platform::Date> knownCreationDate();
    std::optional<platform::Date> knownModificationDate();
    using AttributeGetter = platform::Value (*)(ComVantorel_FerloFileData&);
    using PrefixGetter = platform::Value (*)(ComVantorel_FerloFileData&, const QString& rest);
    struct AttributeTable {
        // Conditions ask for a few short keys once per file each.
        std::unordered_map<QString, AttributeGetter, platform::ShortStringHash> getters;
        QList<std::pair<QString, PrefixGetter>> prefixes;
        // The getters whose answer follows from the path alone.
        std::vector<AttributeGetter> pathOnly;
        // The getters whose answer follows from the item's annotations
        // (extended attributes) alone.
        std::vector<AttributeGetter> annotationOnly;
    };
    static const AttributeTable& attributeTable();
    // Answers of getters, each made once and kept until what it follows
    // from changes.
    using KeptAttributes = std::vector<std::pair<AttributeGetter, platform::Value>>;
    // The answer of `getter` as `kept` holds it, made and kept there when
    // it holds none: several conditions of a pass read the same name,
    // extension or tags, and each read of an annotation is a system call.
    platform::Value keptAttribute(AttributeGetter getter, KeptAttributes& kept);

    // "c" of "/a/b/c" ("/" stays "/"), and "/a/b" ("/" for "/a", "" for "/").
    static QString _lastPathComponent(const QString& path);
    static QString _deletingLastPathComponent(const QString& path);
    // setURL for a local path.
    void setPath(const QString& given);
    std::shared_ptr<ComVantorel_FerloFileData> self();
    std::weak_ptr<ComVantorel_FerloFileData> weakSelf();
    platform::Value contextValue(const QString& key) const;
    platform::Value recordValue(const QString& key) const;
    void markContextDirty();
    void dropCaches();
    std::optional<platform::Date> systemDateAdded();
    // The date dateAdded answers, without its wrapper: fixed in the record
    // when first asked, as a walk does for each item it sees first.
    platform::Date fixedDateAdded();
    // Fixes the date added of an item a walk sees for the first time.
    void fixDateAddedOnArrival();
    platform::Date computedDateAdded();
    // Whether the dates of the item's folder tell arrivals; the folder's
    // path is made only where it is looked at.
    bool parentDatesTellArrivals();
    // Whether the item may carry the annotation attribute `name`: its
    // attribute names are listed once per object (most items carry none),
    // and one not listed is not read. When the listing fails, every read is
    // tried and reports its own failure.
    bool mayHaveAnnotation(const char* name);
    void forgetAnnotationNames();

    const FolderFactsPtr folderFacts_;

    // Guards the references of the properties (URL, record, context, ...),
    // which are read many times per item; nothing is let go under it.
    mutable platform::ShortLock propertyMutex_;
    QString path_;
    QString originalPath_;
    QString savedPath_;
    std::optional<platform::Dictionary> ferloAttributes_;
    std::optional<platform::Dictionary> context_;
    std::optional<platform::Dictionary> parentContentsDB_;
    QString cachedTextContent_;
    std::shared_ptr<ComVantorel_FerloTextExtraction> textExtraction_;
    std::thread::id sizeCalculatingThread_;

    std::atomic<quint64> subfolderLevel_{0};
    std::atomic<bool> sizesInvisibleFiles_{false};

    // Guards the caches; held only for short reads and stores.
    mutable std::mutex cacheMutex_;
    std::optional<PosixAttributes> attributes_;
    quint64 cachedSize_ = 0;
    std::shared_ptr<ComVantorel_FerloFileSizeProxy> cachedSizeProxy_;
    std::optional<QString> cachedFinderComment_;
    qint64 cachedSubitemCount_ = -1;
    std::optional<platform::Date> cachedDateAdded_;
    bool annotationNamesListed_ = false;
    std::optional<QList<QByteArray>> annotationNames_;
    // What keptAttribute() made for the current path and for the current
    // annotations (wrappers never change).
    KeptAttributes pathAttributes_;
    KeptAttributes annotationAttributes_;

    // The metadata item: a reader with the lock that lets one thread at a
    // time use it. A copy of the object shares it.
    struct MetadataItem;
    std::shared_ptr<MetadataItem> _metadataItem(bool* hasItem);
    mutable std::mutex metadataMutex_; // guards the reference only
    std::shared_ptr<MetadataItem> mdItem_;

    // Counter session (one caller at a time, under the directory's lock file).
    bool persistentCounterAccessed_ = false;
    quint64 persistentCounter_ = 0;
    quint64 nonpersistentCounter_ = 0;
    QString counterDirectory_; // of the session; empty when it was refused
};
