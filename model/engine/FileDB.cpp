#include "model/engine/FileDB.h"

#include "model/engine/RuleEngine.h"
#include "model/files/FileData.h"
#include "model/files/FolderFacts.h"
#include "pemmet/Logging.h"
#include "pemmet/Time.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"
#include "platform/core/PropertyListFile.h"
#include "platform/files/SafeRename.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

using Keys = ComVantorel_FerloFileDB::Keys;
using platform::Dictionary;
using platform::Value;

namespace {

// Why a loaded property list is not a database of this system, or "" when it is one.
QString damageOf(const Value& root)
{
    if (!root.isDictionary())
        return QStringLiteral("the file holds no dictionary");
    const Dictionary dictionary = root.toDictionary();
    const Value& version = dictionary.value(Keys::version);
    const Value& contents = dictionary.value(Keys::contents);
    const Value& map = dictionary.value(Keys::fileMap);
    if (version.isNull() && contents.isNull())
        return QStringLiteral("the file is not a file database");
    if (!version.isNull() && !version.isInteger())
        return QStringLiteral("\"Version\" is not an integer");
    if (!map.isNull() && !map.isDictionary())
        return QStringLiteral("\"File Map\" is not a dictionary");
    if (map.isDictionary()) {
        for (const auto& entry : map.toDictionary()) {
            if (!entry.second.isDictionary())
                return QStringLiteral("the file map entry %1 is not a dictionary").arg(entry.first);
        }
    }
    if (contents.isNull())
        return QString();
    if (!contents.isDictionary())
        return QStringLiteral("\"Contents\" is not a dictionary");
    std::vector<Dictionary> tables{contents.toDictionary()};
    while (!tables.empty()) {
        const Dictionary table = std::move(tables.back());
        tables.pop_back();
        for (const auto& entry : table) {
            if (!entry.second.isDictionary())
                return QStringLiteral("the record of %1 is not a dictionary").arg(entry.first);
            const Value& inner = entry.second.toDictionary().value(Keys::contents);
            if (inner.isDictionary())
                tables.push_back(inner.toDictionary());
            else if (!inner.isNull())
                return QStringLiteral("the contents of %1 are not a dictionary").arg(entry.first);
        }
    }
    return QString();
}

// Renames a file that cannot serve as a database out of the way, so that the
// empty database the worker starts never replaces it.
void keepAside(const QString& filePath, const QString& rootPath, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = filePath + QStringLiteral(".damaged-") + stamp
                               + (attempt == 0 ? QString() : QStringLiteral("-%1").arg(attempt));
        platform::Error error;
        if (platform::SafeRename::rename(filePath, target, &error)) {
            PemmetLog(QStringLiteral("The file database of %1 could not be used (%2); it was kept as %3 and a new "
                                     "one is started.")
                          .arg(rootPath, reason, target));
            return;
        }
        if (!platform::SafeRename::isTargetExisting(error)) {
            PemmetLog(QStringLiteral("The file database %1 of %2 could not be used (%3) nor kept aside: %4")
                          .arg(filePath, rootPath, reason, error.description));
            return;
        }
    }
}

// The keys the system looks records up by: read as these very texts, a
// lookup by Keys finds them by address.
const QStringList& recordKeys()
{
    static const QStringList keys = {
        Keys::fileID, Keys::contents, Keys::mark, Keys::cover, Keys::ruleSignature, Keys::dateMatched,
        Keys::predictedProcessTime, Keys::shouldPoll, Keys::forceDeferred, Keys::foundBusyTime, Keys::movedCount,
        Keys::dateMoved, Keys::dateFirstMoved, Keys::dateAdded, Keys::dateDiffed, Keys::dupeOriginalName,
        Keys::lastErrorMessage, Keys::lastErrorTime, Keys::lastError, Keys::firstExecutionErrorTime,
        Keys::lastExecutionErrorTime,
        Keys::actionsFailed, Keys::valueCache, Keys::updatedCachedValues, Keys::uninstalledFilesDirectory,
        Keys::uninstallPromptedDate, Keys::associatedUninstalledApp, Keys::version, Keys::fileMap,
        Keys::lastPollTime, Keys::volume, Keys::name, Keys::actionsDone, Keys::outputIdentities, Keys::movedByRule,
        Keys::progressOutside, Keys::path, Keys::startPath, Keys::startID,
    };
    return keys;
}

double timeValue(const Value& value, double fallback)
{
    return value.isNumber() ? value.toReal(fallback) : fallback;
}

} // namespace

ComVantorel_FerloFileDB::ComVantorel_FerloFileDB(QString rootPath, Dictionary root)
    : root_(std::move(root)), rootPath_(std::move(rootPath))
{
    installEntryLookup();
    const Value& map = root_.value(Keys::fileMap);
    if (map.isDictionary())
        mapTable_ = map.toDictionary();
}

std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloFileDB::initWithPath(const QString& rootPath)
{
    Dictionary root;
    root.setValue(Keys::version, currentVersion);
    root.setValue(Keys::contents, Dictionary());
    root.setValue(Keys::fileMap, Dictionary());
    return std::unique_ptr<ComVantorel_FerloFileDB>(new ComVantorel_FerloFileDB(rootPath, root));
}

std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloFileDB::initWithPath(const QString& rootPath,
                                                                              const QString& filePath)
{
    return load(rootPath, filePath, true);
}

std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloFileDB::readWithPath(const QString& rootPath,
                                                                              const QString& filePath)
{
    return load(rootPath, filePath, false);
}

std::unique_ptr<ComVantorel_FerloFileDB> ComVantorel_FerloFileDB::load(const QString& rootPath,
                                                                      const QString& filePath, bool keepsDamageAside)
{
    // Read without holding the text beside the records it makes, each with
    // room for just its keys: a walk marks the records it sees without a key.
    // Their keys are read as the system's own (Keys), found by address.
    platform::Error error;
    const Value root = platform::PropertyListFile::read(filePath, maxFileBytes, &error, 0, recordKeys());
    if (error.isSet() && error.domain != QLatin1String("PropertyList")) {
        if (error.code == ENOENT)
            return nullptr;
        PemmetLog(QStringLiteral("Could not read internal db file %1: %2").arg(rootPath, error.description));
        if (keepsDamageAside && error.code != EACCES && error.code != EPERM && error.code != EIO)
            keepAside(filePath, rootPath, error.description);
        return nullptr;
    }
    QString damage = error.description;
    if (damage.isEmpty())
        damage = damageOf(root);
    if (!damage.isEmpty()) {
        PemmetLog(QStringLiteral("Could not load internal db %1: %2").arg(rootPath, damage));
        if (keepsDamageAside)
            keepAside(filePath, rootPath, damage);
        return nullptr;
    }
    Dictionary dictionary = root.toDictionary();
    // A database without a map (never written by this system) gets an empty
    // one, so that renames are followed from now on.
    if (!dictionary.value(Keys::fileMap).isDictionary())
        dictionary.setValue(Keys::fileMap, Dictionary());
    return std::unique_ptr<ComVantorel_FerloFileDB>(new ComVantorel_FerloFileDB(rootPath, dictionary));
}

std::optional<platform::Date> ComVantorel_FerloFileDB::lastPollTime() const
{
    const Value& time = root_.value(Keys::lastPollTime);
    return time.isDate() ? std::optional(time.toDate()) : std::nullopt;
}

void ComVantorel_FerloFileDB::setLastPollTime(platform::Date time)
{
    root_.setValue(Keys::lastPollTime, time);
}

std::optional<platform::VolumeMark> ComVantorel_FerloFileDB::volumeMark() const
{
    return platform::VolumeMark::fromDictionary(root_.value(Keys::volume));
}

void ComVantorel_FerloFileDB::setVolumeMark(const platform::VolumeMark& mark)
{
    if (volumeMark() == mark)
        return;
    root_.setValue(Keys::volume, mark.toDictionary());
    isDirty_ = true;
}

Dictionary ComVantorel_FerloFileDB::contentsTable()
{
    return folderContents(root_);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileDB::rootFileData(
    std::shared_ptr<ComVantorel_FerloFolderFacts> facts)
{
    Dictionary record;
    record.setValue(Keys::contents, contentsTable());
    Dictionary context;
    if (mapTable_)
        context.setValue(ComVantorel_FerloFileData::ContextKeys::mapDict, *mapTable_);
    // The pass's lookup tells this database the records it moves, to journal.
    if (facts && !journalPath_.isEmpty()) {
        facts->setRecordChanges(this);
        journaledFacts_ = facts;
    }
    auto root = ComVantorel_FerloFileData::fileDataWithPath(rootPath_, std::move(facts));
    root->setFerloAttributes(record);
    root->setExecutionContext(context);
    return root;
}

namespace {

// What garbage collection reads of a record, found in one pass over its
// keys: a lookup per key would scan the record once each, comparing the
// characters of every other key of the same length.
struct CollectedKeys {
    const Value* contents = nullptr;
    const Value* cover = nullptr;
    const Value* valueCache = nullptr;
    // A "Mark" key, as a walk stopped before garbage collection leaves it.
    const Value* mark = nullptr;
    const Value* dateMoved = nullptr;
};

CollectedKeys collectedKeys(const Dictionary& entry)
{
    CollectedKeys found;
    // The first of equal keys counts, as for a lookup.
    const auto take = [](const Value*& slot, const Value& value) {
        if (!slot)
            slot = &value;
    };
    for (const auto& [key, value] : entry) {
        using DB = ComVantorel_FerloFileDB;
        switch (key.size()) {
        case 4:
            if (DB::isKey(key, Keys::mark))
                take(found.mark, value);
            break;
        case 5:
            if (DB::isKey(key, Keys::cover))
                take(found.cover, value);
            break;
        case 8:
            if (DB::isKey(key, Keys::contents))
                take(found.contents, value);
            break;
        case 10:
            if (DB::isKey(key, Keys::valueCache))
                take(found.valueCache, value);
            else if (DB::isKey(key, Keys::dateMoved))
                take(found.dateMoved, value);
            break;
        default: break;
        }
    }
    return found;
}

// The stale entries of one contents table, by position and name, removed in
// one sweep once the table is done: a folder of many gone items would cost
// its size squared removed one by one, and its size in hashing by name.
struct StaleEntries {
    qsizetype countAtStart = 0;
    std::vector<std::pair<qsizetype, QString>> entries;

    void remove(Dictionary contents) const
    {
        if (entries.empty())
            return;
        if (contents.count() != countAtStart) {
            // Changed under the walk (nothing does so today): by name.
            QSet<QString> names;
            for (const auto& entry : entries)
                names.insert(entry.second);
            contents.removeKeys(names);
            return;
        }
        std::vector<char> doomed(static_cast<std::size_t>(countAtStart), 0);
        for (const auto& entry : entries)
            doomed[static_cast<std::size_t>(entry.first)] = 1;
        std::size_t at = 0;
        contents.removeIf([&](const Dictionary::Entry&) { return doomed[at++] != 0; });
    }
};

} // namespace

void ComVantorel_FerloFileDB::foldFolderTimes(Dictionary entry)
{
    const double own = timeValue(entry.value(Keys::predictedProcessTime), pemmetMaxTimeInterval);
    double earliest = own;
    bool poll = entry.value(Keys::shouldPoll).toBool();
    for (const auto& child : entry.value(Keys::contents).toDictionary()) {
        const Dictionary childEntry = child.second.toDictionary();
        const Value& time = childEntry.value(Keys::predictedProcessTime);
        if (time.isNumber())
            earliest = std::min(earliest, time.toReal());
        poll = poll || childEntry.value(Keys::shouldPoll).toBool();
    }
    if (earliest != own) {
        entry.setValue(Keys::predictedProcessTime, earliest);
        isDirty_ = true;
    }
    if (poll != entry.value(Keys::shouldPoll).toBool()) {
        entry.setValue(Keys::shouldPoll, poll);
        isDirty_ = true;
    }
}

namespace {

// The signatures of a stored output note: its rule's, then those known done
// on the item before (notes of earlier versions hold the rule's alone).
platform::Array outputSignaturesOf(const platform::Array& fields)
{
    platform::Array signatures{fields.at(0)};
    if (fields.count() > 2) {
        for (const Value& known : fields.at(2).toArray()) {
            if (known.isString() && !signatures.contains(known))
                signatures.append(known);
        }
    }
    return signatures;
}

} // namespace

void ComVantorel_FerloFileDB::noteOutputIdentity(const QString& fileID, const QString& signature,
                                                 const platform::Array& known)
{
    if (fileID.isEmpty())
        return;
    platform::Array signatures{signature};
    appendMissing(signatures, known);
    if (!ComVantorel_FerloRuleEngine::fileIDIsLasting(fileID)) {
        transientOutputs_.insert(fileID, signatures);
        return;
    }
    Dictionary outputs = root_.value(Keys::outputIdentities).toDictionary();
    if (!root_.value(Keys::outputIdentities).isDictionary())
        root_.setValue(Keys::outputIdentities, outputs);
    platform::Array noted{signature, platform::Clock::currentDate()};
    if (signatures.count() > 1)
        noted.append(signatures.copy());
    outputs.setValue(fileID, noted);
    storedOutputs_.insert(fileID, signatures);
    isDirty_ = true;
}

bool ComVantorel_FerloFileDB::hasOutputIdentities() const
{
    return !transientOutputs_.isEmpty() || !storedOutputs_.isEmpty();
}

platform::Array ComVantorel_FerloFileDB::outputSignatures(const QString& fileID) const
{
    for (const QHash<QString, platform::Array>* notes : {&transientOutputs_, &storedOutputs_}) {
        if (const auto held = notes->constFind(fileID); held != notes->constEnd())
            return *held;
    }
    return platform::Array();
}

void ComVantorel_FerloFileDB::expireOutputIdentities()
{
    storedOutputs_.clear();
    if (!root_.value(Keys::outputIdentities).isDictionary())
        return;
    const double cutoff = platform::Clock::currentDate().timeIntervalSinceReferenceDate() - movedEntryLifetime;
    Dictionary outputs = root_.value(Keys::outputIdentities).toDictionary();
    QSet<QString> stale;
    for (const auto& [fileID, noted] : outputs) {
        const platform::Array fields = noted.toArray();
        // One stored by an earlier version that tells no item from a later
        // one given its inode: that inode may name a new file by now.
        if (fields.count() < 2 || !fields.at(0).isString() || !fields.at(1).isDate()
            || fields.at(1).toDate().timeIntervalSinceReferenceDate() < cutoff
            || !ComVantorel_FerloRuleEngine::fileIDIsLasting(fileID))
            stale.insert(fileID);
        else
            storedOutputs_.insert(fileID, outputSignaturesOf(fields));
    }
    if (!stale.isEmpty()) {
        outputs.removeKeys(stale);
        isDirty_ = true;
    }
    if (outputs.isEmpty())
        root_.remove(Keys::outputIdentities);
}

void ComVantorel_FerloFileDB::collectGarbageWithRuleIDs(const QSet<QString>& ruleIDs,
                                                       const QSet<QString>& monitoredAttributes,
                                                       const DisposalBlock& disposalBlock)
{
    const double cutoff = platform::Clock::currentDate().timeIntervalSinceReferenceDate() - movedEntryLifetime;
    // One level per contents being walked, each walked from its last entry
    // to its first by position: a list of all the entries to visit would
    // cost as much again as the top contents (the peak of a first run).
    struct Level {
        Dictionary contents;
        qsizetype next = 0;
        // The descended folder whose contents these are; none for the top.
        std::optional<Dictionary> folder;
        StaleEntries stale;
    };
    std::vector<Level> levels;
    const Dictionary top = contentsTable();
    levels.push_back({top, top.count(), std::nullopt, {top.count(), {}}});

    while (!levels.empty()) {
        Level& level = levels.back();
        level.next = std::min(level.next, level.contents.count());
        if (level.next == 0) {
            level.stale.remove(level.contents);
            if (level.folder)
                foldFolderTimes(*level.folder);
            levels.pop_back();
            continue;
        }
        const qsizetype position = --level.next;
        const Dictionary::Entry& child = level.contents.entries()[static_cast<std::size_t>(position)];
        Dictionary entry = child.second.toDictionary();
        const CollectedKeys keys = collectedKeys(entry);
        const bool descended = keys.contents && keys.contents->isDictionary() && keys.cover && keys.cover->toBool();
        if (descended) {
            const Dictionary innerContents = keys.contents->toDictionary();
            levels.push_back({innerContents, innerContents.count(), entry, {innerContents.count(), {}}});
        }
        // The entry's own level: for a folder being descended the stack
        // now holds the folder itself, one level too deep.
        const std::size_t ownLevel = levels.size() - (descended ? 2 : 1);

        if (keys.valueCache && keys.valueCache->isDictionary()) {
            Dictionary caches = keys.valueCache->toDictionary();
            caches.removeIf([&](const Dictionary::Entry& rule) { return !ruleIDs.contains(rule.first); });
            for (const auto& rule : caches) {
                rule.second.toDictionary().removeIf(
                    [&](const Dictionary::Entry& value) { return !monitoredAttributes.contains(value.first); });
            }
        }

        if (entry.isMarked() || (keys.mark && keys.mark->toBool())) {
            entry.setMarked(false);
            if (keys.mark)
                entry.remove(Keys::mark);
            if (keys.cover)
                entry.remove(Keys::cover);
            continue;
        }
        // Taken before the block, which may change the table.
        const QString name = child.first;
        const bool disposed = disposalBlock && disposalBlock(name, entry);
        if (disposed)
            isDirty_ = true;
        // The block may have changed the record.
        const Value* moved = disposalBlock ? &entry.value(Keys::dateMoved) : keys.dateMoved;
        if (moved && moved->isDate() && moved->toDate().timeIntervalSinceReferenceDate() >= cutoff) {
            unmark(entry);
            entry.remove(Keys::cover);
            continue;
        }
        levels[ownLevel].stale.entries.emplace_back(position, name);
        isDirty_ = true;
        // Not met where a kill left it half done: nothing goes on with it.
        if (const Value& cut = entry.value(Keys::actionsDone); cut.isDictionary()) {
            for (const auto& [signature, stored] : cut.toDictionary())
                logProgressNotRun(signature, stored, name, QStringLiteral("which is no longer where it was left"), QString());
        }
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Removed entry for file %1.").arg(name));
    }
    purgeMap();
}

void ComVantorel_FerloFileDB::purgeMap()
{
    if (!mapTable_)
        return;
    // In one sweep: the map holds an entry per file of the whole tree.
    const qsizetype removed = mapTable_->removeIf([](const Dictionary::Entry& item) {
        Dictionary entry = item.second.toDictionary();
        if (!isMarked(entry))
            return true;
        unmark(entry);
        return false;
    });
    if (removed > 0)
        isDirty_ = true;
}

void ComVantorel_FerloFileDB::clean()
{
    enumerateFileDBTree(contentsTable(), rootPath_, [](Dictionary& entry, Dictionary&, const QString&) {
        entry.remove(Keys::forceDeferred);
        unmark(entry);
        entry.remove(Keys::cover);
        return true;
    });
}

bool ComVantorel_FerloFileDB::writeToFile(const QString& path)
{
    // Streamed: the text of a database of many files is as large as its
    // records, and must not sit in memory beside them.
    platform::Error formatError;
    platform::Error error;
    const bool written = platform::AtomicFile::writeStreamed(
        path,
        [&](const platform::AtomicFile::PieceWriter& put) {
            return platform::PropertyList::writeXml(root_, put, &formatError);
        },
        &error);
    if (!written) {
        if (formatError.isSet())
            PemmetLog(QStringLiteral("Error generating db format for %1: %2").arg(rootPath_, formatError.description));
        else
            PemmetLog(QStringLiteral("Error writing out db for %1: %2").arg(rootPath_, error.description));
        return false;
    }
    // Everything the journal held is in the file now.
    removeJournal();
    return true;
}

void ComVantorel_FerloFileDB::removeEntryWithName(const QString& name)
{
    contentsTable().remove(name);
    isDirty_ = true;
}
