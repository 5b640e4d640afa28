// The class side of the rule set: the process-wide cache of loaded sets, the
// shared rules arrays, the queue of dirty sets, and the moves of sets
// between memory and disk (load, refresh, sync, flush, delete).

#include "model/rules/RuleSet.h"

#include "model/rules/ArchiveConversion.h"
#include "model/rules/LocalRulesDatabase.h"
#include "model/rules/QueryGathering.h"
#include "model/rules/RulesFile.h"

#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

using Set = ComVantorel_FerloRuleSet;
using SetPtr = ComVantorel_FerloRuleSetPtr;
using FolderPtr = Set::FolderPtr;

namespace {

// What the class keeps for the process. One thread uses it (see the header).
struct Store {
    // One entry per folder, because cacheSet() removes an equal one first. These strong pointers
    // keep both the folder and its set alive, while the queue below and the set's own folder
    // pointer are weak.
    std::vector<std::pair<FolderPtr, SetPtr>> cache;
    // Keyed by the set's filePath(). A platform::Array is a handle, so the entry and the sets that
    // joined it edit the same contents. releaseSharedRules() drops the entry when the last cached
    // set leaves the file.
    QHash<QString, platform::Array> sharedRules;
    // Weak: a set that nobody holds any more (the worker reloads its set
    // before every pass and never flushes) leaves the queue by itself.
    std::vector<std::weak_ptr<Set>> dirtySets;
    // Non-empty only during a load. addToDirtyMask() looks at it to queue a set that has no folder
    // yet.
    QString pathBeingRead;
    // Shared files not to be written for now (see setSharedFileHeld).
    QSet<QString> heldSharedFiles;
    // Shared file path -> the content digest this process last wrote there
    // or took in from there: anything else on disk is someone else's change.
    QHash<QString, QByteArray> sharedDigests;
    bool backupsBeforeConversion = false;
    bool foundKeywordActions = false;
    bool foundOpenMetaActions = false;
};

// Built on first use, so it does not depend on the order in which other static objects are set up.
Store& store()
{
    static Store instance;
    return instance;
}

// Folders are compared with isEqual(), not by pointer, so two objects for the same folder find the
// same set. The folder must not be null; a miss gives null.
SetPtr cachedSet(const FolderPtr& folder)
{
    for (const auto& [cachedFolder, set] : store().cache)
        if (cachedFolder->isEqual(*folder))
            return set;
    return nullptr;
}

// Replaces the set of an equal folder and gives the new one its folder. From here on
// addToDirtyMask() can queue it outside a load, so callers cache a set before they call dirty() on
// it.
void cacheSet(const FolderPtr& folder, const SetPtr& set)
{
    auto& cache = store().cache;
    std::erase_if(cache, [&](const auto& entry) { return entry.first->isEqual(*folder); });
    cache.emplace_back(folder, set);
    set->_setFolder(folder);
}

// Also sweeps out the entries whose sets are gone. The strong pointer taken by lock() keeps the
// set alive while it is compared.
void dequeue(const Set* set)
{
    std::erase_if(store().dirtySets, [&](const std::weak_ptr<Set>& entry) {
        const SetPtr queued = entry.lock();
        return !queued || queued.get() == set;
    });
}

// The path being read for the length of one load.
class ReadingPath {
public:
    explicit ReadingPath(const QString& path) { store().pathBeingRead = path; }
    // Empties the path instead of restoring an earlier one, so loads must not be nested: an inner
    // one would leave the rest of the outer one without a path.
    ~ReadingPath() { store().pathBeingRead.clear(); }
    ReadingPath(const ReadingPath&) = delete;
    ReadingPath& operator=(const ReadingPath&) = delete;
};

// A missing `date` is never later, and any date is later than a missing `than`. Equal dates are
// not later: a set modified and synced at 10:00 has no local change, one modified at 10:05 has.
bool later(const std::optional<platform::Date>& date, const std::optional<platform::Date>& than)
{
    if (!date)
        return false;
    return !than || *date > *than;
}

// Forgets the shared rules of `path` when no cached set but `leaving` syncs with it.
void releaseSharedRules(const QString& path, const Set* leaving)
{
    // `leaving` is passed over because it may still be in the cache when this runs, as in
    // deleteRuleSetForFolder(). Sets that hold the array keep it; only the table's handle goes.
    const auto& cache = store().cache;
    if (std::none_of(cache.begin(), cache.end(), [&](const auto& entry) {
            return entry.second.get() != leaving && entry.second->filePath() == path;
        }))
        store().sharedRules.remove(path);
}

// A missing file counts as done, and a failed move is only logged, so callers carry on either way.
// The format needs a %1 for the path.
void recycle(const QString& path, const QString& failureFormat)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!pemmetThreadSafeManager().pemmetRecyclePath(path))
        PemmetLog(failureFormat.arg(path));
}

} // namespace

// ------------------------------------------------------------ dirty mask

void ComVantorel_FerloRuleSet::addToDirtyMask(quint64 bits)
{
    // The bits are kept even when the next test returns early. A set without a folder outside a
    // load collects them without being queued or announced.
    dirtyMask_ |= bits;
    if (!folder() && store().pathBeingRead.isEmpty())
        return;
    auto& queue = store().dirtySets;
    std::erase_if(queue, [](const std::weak_ptr<Set>& entry) { return entry.expired(); });
    const bool queued = std::any_of(queue.begin(), queue.end(),
                                    [this](const std::weak_ptr<Set>& entry) { return entry.lock().get() == this; });
    if (!queued)
        queue.push_back(std::static_pointer_cast<Set>(shared_from_this()));
    // Posted on each call, also when the set was queued before or had these bits already.
    // shared_from_this() needs the set to be held by a shared pointer.
    platform::NotificationCenter::defaultCenter().post(dirtyNotification, shared_from_this());
    // This goes one level deep: peers get 0x10, which does not contain 0x4, so they do not tell
    // their own peers in turn. A set still being loaded has no folder and tells nobody.
    if ((bits & sharedFileBit) && usesSharedFile() && folder())
        tellPeersRulesChanged();
}

// Peers are found by comparing resolved paths, since each set has its own alias object for the
// shared file.
void ComVantorel_FerloRuleSet::tellPeersRulesChanged()
{
    const QString path = filePath();
    for (const auto& [cachedFolder, peer] : store().cache) {
        if (peer.get() == this || !peer->usesSharedFile() || peer->filePath() != path)
            continue;
        // A rule new to the peer keeps the switch it shows now; its local
        // database then lists it, so its worker runs what its list shows.
        peer->rememberActiveFlags();
        peer->addToDirtyMask(peerRulesBit);
    }
}

// ------------------------------------------------------------ loading

SetPtr ComVantorel_FerloRuleSet::readRuleSetFromFile(const QString& path, bool* isDirty, platform::Error* error)
{
    return ComVantorel_FerloRulesFile::read(path, isDirty, error);
}

// For callers that need only the set and the error. ruleSetForFolder() uses the private overload
// to carry the unresolved flag over to a blank set.
SetPtr ComVantorel_FerloRuleSet::readRuleSetForFolder(const FolderPtr& folder, platform::Error* error)
{
    bool sharedFileUnresolved = false;
    return readRuleSetForFolder(folder, error, &sharedFileUnresolved);
}

// Reads the database first, since its bookmark decides which rules file is read, then fills in
// sync time, switches and options from it. The result has no folder and is not cached; the caller
// does both. A set and an error can come back together, so callers must check both.
SetPtr ComVantorel_FerloRuleSet::readRuleSetForFolder(const FolderPtr& folder, platform::Error* error,
                                                      bool* sharedFileUnresolved)
{
    *sharedFileUnresolved = false;
    if (!folder)
        return nullptr;
    // Cleared first, so that an error found next to a returned set belongs to this load.
    if (error)
        *error = platform::Error();
    const std::optional<platform::Dictionary> database = ComVantorel_FerloLocalRulesDatabase::read(*folder, error);
    if (!database)
        return nullptr;

    std::shared_ptr<ComVantorel_PemmetFileAlias> alias;
    QString sharedPath;
    // No bookmark data means no shared file. A bookmark that cannot be decoded leaves `alias` null
    // and the flag true. One that decodes but leads to no path also sets the flag but keeps the
    // alias, so usesSharedFile() is then true although the own copy is read.
    const platform::Value bookmark = database->value(ComVantorel_FerloLocalRulesDatabase::rulesFileKey);
    if (bookmark.isData()) {
        alias = ComVantorel_PemmetFileAlias::fileAliasWithBookmarkData(bookmark.toData());
        // The file at the stored path, whatever became of the item once there.
        if (alias)
            sharedPath = alias->lastResolvedPath();
        *sharedFileUnresolved = sharedPath.isEmpty();
    }
    const QString ownPath = _ruleSetFilePathForFolder(*folder);
    const QString path = sharedPath.isEmpty() ? ownPath : sharedPath;

    // Has to outlive the addToDirtyMask() calls below: the set has no folder yet and is queued
    // only because this path is set.
    ReadingPath reading(path);
    bool legacy = false;
    platform::Error readError;
    QByteArray sharedDigest;
    SetPtr set = sharedPath.isEmpty()
        ? readRuleSetFromFile(path, &legacy, &readError)
        : ComVantorel_FerloRulesFile::readAtPath(path, &legacy, &readError, &sharedDigest);
    // 0x1 | 0x2 = 0x3 brings the own copy and the database up to what was just read. Without 0x4
    // the flush does not write the shared file back.
    if (set && !sharedPath.isEmpty())
        set->addToDirtyMask(localDatabaseBit | localFileBit);
    if (!set) {
        if (sharedPath.isEmpty()) {
            platform::fail(error, readError);
            return nullptr;
        }
        // The shared file may be half synced: show the own copy, never write it.
        platform::Error ownError;
        // When the own copy fails too, its error is the one reported, not that of the shared file.
        set = readRuleSetFromFile(ownPath, &legacy, &ownError);
        if (!set) {
            platform::fail(error, ownError);
            return nullptr;
        }
        set->readError_ = readError;
        platform::fail(error, ComVantorel_FerloRulesFile::error(
                                  ComVantorel_FerloRulesFile::sharedFileUnreadableError,
                                  QStringLiteral("The shared rules file %1 could not be read: %2")
                                      .arg(sharedPath, readError.description)));
    }
    set->rulesFile_ = alias;
    set->sharedFileUnresolved_ = *sharedFileUnresolved;
    // Stays empty when the own copy stands in, so joinSharedRules() does not record the unread
    // content of the shared file as taken in.
    if (!sharedPath.isEmpty() && !set->readError_)
        set->sharedFileDigest_ = sharedDigest;
    const platform::Value syncTime = database->value(ComVantorel_FerloLocalRulesDatabase::lastSyncTimeKey);
    set->lastSyncTime_ = syncTime.isDate() ? std::optional(syncTime.toDate()) : std::nullopt;
    // Rules read from the shared file are in sync with it, whichever folder
    // of the file wrote it last: its date is no local change of this one.
    if (!sharedPath.isEmpty() && !set->readError_ && later(set->lastModificationTime_, set->lastSyncTime_))
        set->lastSyncTime_ = set->lastModificationTime_;
    const platform::Value switches = database->value(ComVantorel_FerloLocalRulesDatabase::rulesKey);
    const bool switchesMissing = !switches.isDictionary();
    // Without a table the rules keep the switches they were decoded with, and the set is marked
    // below so that a database gets written. With a table listing only rule A as active, A comes
    // out on and B off, because a missing entry reads as false.
    if (!switchesMissing) {
        const platform::Dictionary table = switches.toDictionary();
        // A rule the database does not list is one this machine never switched on.
        for (const ComVantorel_FerloRulePtr& rule : set->ruleList())
            rule->setActive(table.value(rule->identifierString())
                                .toDictionary()
                                .value(ComVantorel_FerloLocalRulesDatabase::activeKey)
                                .toBool());
    }
    // Done while these rule objects belong to this set alone. Once joinSharedRules() swaps in the
    // common array, their flags no longer speak for this folder.
    if (set->rulesFile_)
        set->rememberActiveFlags();
    // Options in the database win; without them, those decoded from an older archive stay.
    const platform::Value options = database->value(ComVantorel_FerloLocalRulesDatabase::optionsKey);
    if (options.isDictionary())
        set->options_ = options.toDictionary();
    // 0x4 makes the next flush rewrite the own file, the shared file if there is one, and the
    // database.
    if (legacy || switchesMissing)
        set->addToDirtyMask(sharedFileBit);
    return set;
}

SetPtr ComVantorel_FerloRuleSet::ruleSetForFolder(const FolderPtr& folder)
{
    if (!folder)
        return nullptr;
    if (SetPtr cached = cachedSet(folder))
        return cached;
    platform::Error error;
    bool sharedFileUnresolved = false;
    SetPtr set = readRuleSetForFolder(folder, &error, &sharedFileUnresolved);
    // The blank set is cached like any other, so a folder that cannot be read is not read again on
    // each call, and its error keeps flushes from replacing the files with an empty list.
    if (!set) {
        set = std::make_shared<Set>();
        set->readError_ = error;
        set->sharedFileUnresolved_ = sharedFileUnresolved;
    }
    // The set has no folder yet, so the bits added by joining are only stored. A set read from the
    // shared file is already in the queue from its load.
    if (set->usesSharedFile())
        set->joinSharedRules(false);
    cacheSet(folder, set);
    return set;
}

SetPtr ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(const FolderPtr& folder)
{
    if (!folder)
        return nullptr;
    if (cachedSet(folder))
        PemmetLog(QStringLiteral("Generating blank ruleset for folder %1 when ruleset already exists.")
                      .arg(folder->displayName()));
    // Cached before dirty(), which needs the folder to queue the set. An older set is only logged
    // above, then replaced.
    auto set = std::make_shared<Set>();
    cacheSet(folder, set);
    set->dirty();
    return set;
}

void ComVantorel_FerloRuleSet::joinSharedRules(bool takeOwnRules)
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    // Three cases: with no array for the path yet, this set's own becomes the common one; with one
    // there, the set drops the rules it read and adopts it; with `takeOwnRules`, the common array
    // is refilled from this set first. In the second case the digest is not recorded, as the
    // folders do not hold the content just read. If the file differs from the recorded digest,
    // flushes then treat it as changed elsewhere.
    auto& shared = store().sharedRules;
    auto found = shared.find(path);
    // The rules of the file as read become the folders' rules: that content is taken in.
    if ((found == shared.end() || takeOwnRules) && !sharedFileDigest_.isEmpty())
        store().sharedDigests.insert(path, sharedFileDigest_);
    if (found == shared.end()) {
        shared.insert(path, rules_);
    } else {
        if (takeOwnRules) {
            // In place: every folder syncing with the file sees the new rules at once.
            found->clear();
            // `rules_` must be a different array from the common one, which was just emptied. It
            // is, because the only caller that passes true has just read its set from disk.
            for (const platform::Value& rule : rules_)
                found->append(rule);
        }
        rules_ = *found;
        addToDirtyMask(localDatabaseBit | localFileBit);
    }
    addToDirtyMask(syncTimeBit);
}

// ------------------------------------------------------------ refresh and sync

bool ComVantorel_FerloRuleSet::bothChangedSinceSync(const Set* cached, const Set& fresh)
{
    // With nothing cached there are no local changes to lose. Otherwise both sides must have
    // moved: rules modified at 10:05 and synced at 10:00 are a local change, but there is no
    // conflict while the file still has a known digest.
    if (!cached)
        return false;
    // Local changes: written since the last sync, or made and not yet written.
    const bool localChanges =
        later(cached->lastModificationTime_, cached->lastSyncTime_) || (cached->dirtyMask_ & sharedFileBit);
    // The file changed when it is not what we last wrote or took in: told by
    // its content, not by a modification date another machine's clock wrote.
    return localChanges && !isKnownSharedFileDigest(cached->filePath(), fresh.sharedFileDigest_);
}

bool ComVantorel_FerloRuleSet::sharedFileConflictForFolder(const FolderPtr& folder)
{
    const SetPtr cached = folder ? cachedSet(folder) : nullptr;
    if (!cached || !cached->usesSharedFile())
        return false;
    // Any load error, including the one that comes with an own copy, gives false: the shared file
    // was not read, so there is nothing to compare. The set read here is dropped on return and its
    // queue entry expires with it.
    platform::Error loadError;
    const SetPtr fresh = readRuleSetForFolder(folder, &loadError);
    return fresh && !loadError.isSet() && fresh->usesSharedFile() && bothChangedSinceSync(cached.get(), *fresh);
}

bool ComVantorel_FerloRuleSet::isKnownSharedFileDigest(const QString& path, const QByteArray& digest)
{
    // The empty check is needed because value() gives an empty digest for a path never recorded,
    // which would otherwise match.
    return !digest.isEmpty() && store().sharedDigests.value(path) == digest;
}

bool ComVantorel_FerloRuleSet::sharedFileChangedElsewhere(const QString& path)
{
    // A file whose path has no recorded digest counts as changed. Whoever starts writing to a path
    // must therefore record its digest before the flush, as syncToFile() does.
    const QByteArray onDisk = ComVantorel_FerloRulesFile::contentDigestAt(path);
    // A file gone (renamed aside, trashed) holds nothing to lose: it is written anew.
    return !onDisk.isEmpty() && onDisk != store().sharedDigests.value(path);
}

void ComVantorel_FerloRuleSet::setSharedFileHeld(const QString& path, bool held)
{
    // Holds are not counted: one release ends them however often the path was held. The path must
    // be spelled as filePath() gives it, since flushes look it up by that.
    if (held)
        store().heldSharedFiles.insert(path);
    else
        store().heldSharedFiles.remove(path);
}

bool ComVantorel_FerloRuleSet::refreshRuleSetForFolder(const FolderPtr& folder, platform::Error* error,
                                                       const ConflictHandler& handler)
{
    platform::Error loadError;
    SetPtr fresh = readRuleSetForFolder(folder, &loadError);
    // A set that came with an error is refused as well, so an own copy standing in for an
    // unreadable shared file does not replace the cached rules.
    if (!fresh || loadError.isSet())
        return platform::fail(error, loadError);
    if (fresh->usesSharedFile()) {
        const SetPtr cached = cachedSet(folder);
        // The order of the tests matters: the handler, which may ask the user, runs only for a
        // real conflict. `cached` is not null inside, since bothChangedSinceSync() is false
        // without it.
        if (bothChangedSinceSync(cached.get(), *fresh) && handler && !handler()) {
            // The file's content is seen: it is not news again, and the next
            // flush replaces it with the kept rules.
            cached->sharedFileDigest_ = fresh->sharedFileDigest_;
            // Without this entry sharedFileChangedElsewhere() would stay true and each flush of
            // the kept rules would go on waiting.
            store().sharedDigests.insert(cached->filePath(), fresh->sharedFileDigest_);
            cached->dirty();
            return true;
        }
        fresh->joinSharedRules(true);
    }
    // The set read again replaces the cached one: what the old one still
    // had to write is never written over it.
    if (const SetPtr replaced = cachedSet(folder))
        dequeue(replaced.get());
    // The old set had to leave the queue explicitly, because someone still holding it would keep
    // its weak entry alive. Pointers to it are stale from here on.
    cacheSet(folder, fresh);
    return true;
}

bool ComVantorel_FerloRuleSet::syncRuleSetForFolder(const FolderPtr& folder, const QString& path,
                                                    platform::Error* error)
{
    if (!folder)
        return platform::fail(error, platform::posixError(EINVAL, QStringLiteral("No folder to sync")));
    // Proves that the file can be read as rules before the folder's set is touched.
    if (!ComVantorel_FerloRulesFile::readAtPath(path, nullptr, error))
        return false;
    const SetPtr set = ruleSetForFolder(folder);
    const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, error);
    if (!alias)
        return false;
    set->rulesFile_ = alias;
    set->rememberActiveFlags();
    // The refresh below reads the folder's set from disk and learns of the shared file only
    // through the bookmark in the database, so the database must be written first. No handler is
    // passed on, so the file's rules win.
    if (!set->flushLocalDBWithError(error))
        return false;
    return refreshRuleSetForFolder(folder, error);
}

bool ComVantorel_FerloRuleSet::syncToFile(const QString& path, platform::Error* error)
{
    const auto owner = folder();
    const QString folderPath = owner ? owner->path() : QString();
    platform::Error failure;
    // Reads `failure` when called, so each exit only has to fill it in first.
    const auto failed = [&] {
        PemmetLog(QStringLiteral("Error flushing rules to new sync file for folder %1: %2")
                      .arg(folderPath, failure.description));
        return platform::fail(error, failure);
    };
    if (readError_) {
        failure = *readError_;
        return failed();
    }
    if (path.isEmpty()) {
        // Stop sharing: the folder keeps the rules as its own, with its own
        // switches, in a list of its own.
        platform::Array own;
        // Copies, because the originals stay in use by the other folders of the file. Each copy
        // gets its rule's identifier back, as the database finds switches by it, and takes this
        // folder's switch before activeFlags_ is cleared below.
        for (const ComVantorel_FerloRulePtr& rule : ruleList()) {
            auto copy = std::static_pointer_cast<ComVantorel_FerloRule>(rule->copy());
            copy->setIdentifier(rule->identifier());
            copy->setActive(isRuleActive(*rule));
            own.append(platform::Value(copy));
        }
        // Taken before the alias is reset, as filePath() answers the own file's path afterwards.
        const QString oldPath = filePath();
        rules_ = own;
        rulesFile_.reset();
        activeFlags_.clear();
        releaseSharedRules(oldPath, this);
    } else {
        // A bookmark needs the file to exist: write the rules there first.
        const QByteArray bytes = ComVantorel_FerloRulesFile::fileData(
            *this, &failure, ComVantorel_FerloRulesFile::References::hostIndependent);
        // Empty bytes mean that archiving failed. Up to the alias below nothing in the set has
        // changed, so a failure leaves it syncing as before.
        if (bytes.isEmpty() || !ComVantorel_FerloRulesFile::write(path, bytes, &failure))
            return failed();
        const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, &failure);
        if (!alias)
            return failed();
        rememberActiveFlags();
        rulesFile_ = alias;
        // The digest of the bytes just written is recorded before the flush below, which would
        // otherwise take the new file for someone else's change. The key is filePath(), the
        // spelling the flush looks up, rather than `path`.
        sharedFileDigest_ = ComVantorel_FerloRulesFile::contentDigest(bytes);
        store().sharedDigests.insert(filePath(), sharedFileDigest_);
        if (!store().sharedRules.contains(filePath()))
            store().sharedRules.insert(filePath(), rules_);
    }
    sharedFileUnresolved_ = false;
    dirty();
    if (!flushWithError(&failure))
        return failed();
    return true;
}

void ComVantorel_FerloRuleSet::changeRuleSetForFolder(const FolderPtr& oldFolder, const FolderPtr& newFolder)
{
    if (!oldFolder || !newFolder)
        return;
    // This pointer keeps the set alive while the delete below drops it from the cache and the
    // queue.
    const SetPtr set = ruleSetForFolder(oldFolder);
    deleteRuleSetForFolder(oldFolder);
    // The delete forgets the common array when no other folder syncs with the file, so it is
    // entered again for folders that join later.
    if (set->usesSharedFile() && !set->filePath().isEmpty() && !store().sharedRules.contains(set->filePath()))
        store().sharedRules.insert(set->filePath(), set->rules_);
    cacheSet(newFolder, set);
    // With every bit set, the next flush writes the rules file and the database for the new
    // folder. This comes after caching, which gives the set that folder.
    set->dirty();
}

void ComVantorel_FerloRuleSet::deleteRuleSetForFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    // Loads the set on a miss, before its files go, to learn whether it uses a shared file. The
    // cache entry this makes is removed at the end.
    const SetPtr set = ruleSetForFolder(folder);
    // Must not stay queued: if someone still holds the set, a later flush would write the trashed
    // files anew.
    dequeue(set.get());
    ComVantorel_FerloLocalRulesDatabase::moveToTrash(*folder);
    if (set->usesSharedFile()) {
        releaseSharedRules(set->filePath(), set.get());
    }
    // The own file is a local copy for a shared set; the shared file stays.
    recycle(_ruleSetFilePathForFolder(*folder), QStringLiteral("Could not throw away rules file %1"));
    std::erase_if(store().cache, [&](const auto& entry) { return entry.first->isEqual(*folder); });
}

void ComVantorel_FerloRuleSet::deleteAllRules()
{
    // Held paths, conversion flags and the queue stay. Queue entries expire with the sets that
    // nobody else holds.
    store().cache.clear();
    store().sharedRules.clear();
    store().sharedDigests.clear();
}

void ComVantorel_FerloRuleSet::enumerateAllRuleSetsUsingBlock(const Block& block)
{
    if (!block)
        return;
    // A copy, so the block may load or delete sets while it runs. It sees the sets cached at the
    // start, and each stays alive until the end.
    const auto snapshot = store().cache;
    bool stop = false;
    for (const auto& [folder, set] : snapshot) {
        block(folder, set, &stop);
        if (stop)
            break;
    }
}

QString ComVantorel_FerloRuleSet::_ruleSetFilePathForFolder(const ComVantorel_FerloFolder& folder)
{
    return ComVantorel_FerloRulesFile::pathForFolder(folder);
}

QString ComVantorel_FerloRuleSet::_ruleSetDBFilePathForFolder(const ComVantorel_FerloFolder& folder)
{
    return ComVantorel_FerloLocalRulesDatabase::pathForFolder(folder);
}

void ComVantorel_FerloRuleSet::setDoBackupsBeforeConversion(bool on) { store().backupsBeforeConversion = on; }
bool ComVantorel_FerloRuleSet::doBackupsBeforeConversion() { return store().backupsBeforeConversion; }
// Once raised, the two flags stay up over all later loads until they are reset.
bool ComVantorel_FerloRuleSet::foundKeywordActions() { return store().foundKeywordActions; }
void ComVantorel_FerloRuleSet::resetFoundKeywordActions() { store().foundKeywordActions = false; }
bool ComVantorel_FerloRuleSet::foundOpenMetaActions() { return store().foundOpenMetaActions; }
void ComVantorel_FerloRuleSet::resetFoundOpenMetaActions() { store().foundOpenMetaActions = false; }
void ComVantorel_FerloRuleSet::convertAllRulesetsToSIDataCapacityUnits()
{
    // Folders that sync with one shared file hold one rules array: its
    // sizes are converted once, or a size that is still a whole number of
    // binary units after the conversion (10^12 bytes) would shrink again.
    QHash<const void*, bool> changedRules;
    // 10^12 bytes is exactly 976562500 × 1024, so a second pass over the same array could turn it
    // into 976562500 × 1000 = 976562500000. The copied vector keeps the sets and their arrays
    // alive, so an identity cannot be reused during the loop. A set whose array was converted
    // through another set is still marked dirty, as its own files need the new sizes.
    for (const auto& entry : std::vector(store().cache)) {
        const SetPtr& set = entry.second;
        const auto seen = changedRules.constFind(set->rules().identity());
        if (seen == changedRules.constEnd())
            changedRules.insert(set->rules().identity(), set->convertToSIDataCapacityUnits());
        else if (*seen)
            set->dirty();
    }
}

bool ComVantorel_FerloRuleSet::usesSizeInAnySet()
{
    const auto& cache = store().cache;
    return std::any_of(cache.begin(), cache.end(), [](const auto& entry) { return entry.second->usesSize(); });
}

void ComVantorel_FerloRuleSet::noteFoundKeywordActions() { store().foundKeywordActions = true; }
void ComVantorel_FerloRuleSet::noteFoundOpenMetaActions() { store().foundOpenMetaActions = true; }
QString ComVantorel_FerloRuleSet::pathBeingRead() { return store().pathBeingRead; }

// ------------------------------------------------------------ flushing

bool ComVantorel_FerloRuleSet::flushWithError(platform::Error* error)
{
    // Writes the own file, then the shared file, then the database, and clears the mask last. A
    // failure at any step leaves the mask and the queue entry as they were, so the next flush
    // tries again.
    platform::Error failure;
    const auto failed = [&] {
        // Kept in the set as well, for flushRuleSets() to tell a repeated error from a new one.
        syncError_ = failure;
        return platform::fail(error, failure);
    };
    if (readError_) {
        PemmetLog(QStringLiteral("Received error when reading in ruleset. Not writing out to disk."));
        failure = ComVantorel_FerloRulesFile::error(
            ComVantorel_FerloRulesFile::undecodableError,
            QStringLiteral("The rules could not be read, so changes to them are not saved: ") + readError_->description);
        return failed();
    }
    const auto owner = folder();
    const QString localPath = owner ? _ruleSetFilePathForFolder(*owner) : QString();
    if (localPath.isEmpty()) {
        failure = platform::posixError(EINVAL, QStringLiteral("The rules have no folder to be saved for"));
        return failed();
    }
    const auto createFolderFor = [&](const QString& path) {
        if (ComVantorel_FerloRulesFile::createFolderFor(path, &failure))
            return true;
        PemmetLog(QStringLiteral("Could not create directories for path %1: %2").arg(path, failure.description));
        return false;
    };
    if (!createFolderFor(localPath))
        return failed();
    // One moment for both dates: after a shared write the modification and sync times are equal,
    // and later() sees no local change left.
    const platform::Date now = platform::Clock::currentDate();
    // Local changes for a held shared file are written by a later flush,
    // and are not in sync till then; so are those for one that changed
    // elsewhere since we last wrote or took it in, until that change is
    // taken in or decided: it is never overwritten.
    const bool sharedFileWaits = rulesFile_ && (dirtyMask_ & sharedFileBit)
        && (store().heldSharedFiles.contains(filePath()) || sharedFileChangedElsewhere(filePath()));
    // A held file waits without a message; only a change found on disk is logged.
    if (sharedFileWaits && !store().heldSharedFiles.contains(filePath()))
        PemmetLog(QStringLiteral("The shared rules file %1 changed elsewhere; the rules here wait until that change "
                                 "is taken in or decided.")
                      .arg(filePath()));
    // 0x2 | 0x4 = 0x6. A mask of 0x1 skips the block below and goes on to the database; 0x10
    // writes the own file but keeps its modification time, so the change does not count as local
    // here; 0x4 does both files with a new time.
    const bool ownChange = dirtyMask_ & (localFileBit | sharedFileBit);
    if (ownChange || (dirtyMask_ & peerRulesBit)) {
        if (ownChange)
            lastModificationTime_ = now;
        // Follows the new modification time, which is part of the archive.
        const QByteArray bytes = ComVantorel_FerloRulesFile::fileData(*this, &failure);
        if (bytes.isEmpty()) {
            PemmetLog(QStringLiteral("Could not archive rules for folder %1 to path: %2").arg(owner->path(), filePath()));
            return failed();
        }
        // If the backup fails, the flush ends with the file still as it was.
        if (!ComVantorel_FerloArchiveConversion::backupBeforeOverwriting(localPath, originalArchiveVersion_, &failure))
            return failed();
        if (!ComVantorel_FerloRulesFile::write(localPath, bytes, &failure)) {
            PemmetLog(QStringLiteral("Error writing out local ruleset cache to path %1: %2")
                          .arg(localPath, failure.description));
            return failed();
        }
        // Comes after the own file, so the changes are already on disk there should the shared
        // write fail.
        if (rulesFile_ && (dirtyMask_ & sharedFileBit) && !sharedFileWaits) {
            const QString sharedPath = filePath();
            // Only prepares the error. The steps in between are skipped for an empty path, and the
            // empty bytes then lead to the failure exit below.
            if (sharedPath.isEmpty())
                failure = ComVantorel_FerloRulesFile::error(
                    ComVantorel_FerloRulesFile::sharedFileUnreadableError,
                    QStringLiteral("The shared rules file %1 cannot be found.").arg(rulesFile_->lastResolvedPath()));
            if (!sharedPath.isEmpty() && !createFolderFor(sharedPath))
                return failed();
            if (!sharedPath.isEmpty()
                && !ComVantorel_FerloArchiveConversion::backupBeforeOverwriting(sharedPath, originalArchiveVersion_,
                                                                                 &failure))
                return failed();
            // Other users and machines read the shared file: its references are host-independent.
            const QByteArray sharedBytes = sharedPath.isEmpty()
                ? QByteArray()
                : ComVantorel_FerloRulesFile::fileData(*this, &failure,
                                                       ComVantorel_FerloRulesFile::References::hostIndependent);
            if (sharedBytes.isEmpty() || !ComVantorel_FerloRulesFile::write(sharedPath, sharedBytes, &failure)) {
                PemmetLog(QStringLiteral("Error writing out ruleset to path %1: %2")
                              .arg(sharedPath, failure.description));
                return failed();
            }
            sharedFileDigest_ = ComVantorel_FerloRulesFile::contentDigest(sharedBytes);
            store().sharedDigests.insert(sharedPath, sharedFileDigest_);
            lastSyncTime_ = now;
        }
    }
    // 0x8 alone moves the sync time without writing a rules file. Waiting rules are not in sync,
    // so their time stays.
    if ((dirtyMask_ & syncTimeBit) && !sharedFileWaits)
        lastSyncTime_ = now;
    // Last of the writes, because the database stores the sync time settled above.
    if (!flushLocalDBWithError(&failure))
        return failed();
    // A waiting set with every bit set keeps 0x4 | 0x8 = 0xC and its place in the queue, so later
    // flushes check the shared file again. Otherwise the mask is 0 and the set leaves the queue.
    dirtyMask_ = sharedFileWaits ? (dirtyMask_ & (sharedFileBit | syncTimeBit)) : 0;
    if (!dirtyMask_)
        dequeue(this);
    syncError_.reset();
    return true;
}

bool ComVantorel_FerloRuleSet::flushLocalDBWithError(platform::Error* error)
{
    // Leaves the mask and the queue alone, so a dirty set is still written in full by its next
    // flush.
    return ComVantorel_FerloLocalRulesDatabase::write(*this, error);
}

bool ComVantorel_FerloRuleSet::flushRuleSets()
{
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Flushing rules to disk."));
    // Flushing removes sets from the queue, which would upset a loop over the queue itself. The
    // strong pointers keep each set alive until its turn is over.
    std::vector<SetPtr> snapshot;
    for (const std::weak_ptr<Set>& entry : store().dirtySets)
        if (SetPtr set = entry.lock())
            snapshot.push_back(std::move(set));
    bool result = true;
    for (const SetPtr& set : snapshot) {
        const auto owner = set->folder();
        if (!owner)
            continue;
        // Copied before the flush, which overwrites syncError_.
        const std::optional<platform::Error> previous = set->syncError_;
        platform::Error error;
        if (!set->flushWithError(&error)) {
            PemmetLog(QStringLiteral("Received error trying to save rules for folder %1: %2")
                          .arg(owner->displayName(), error.description));
            // The first failure gives false; the same error on the next flush does not, so a
            // lasting problem is reported once. The remaining sets are flushed in either case.
            if (previous != error)
                result = false;
        }
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Done flushing rules to disk"));
    return result;
}

// ------------------------------------------------------------ all sets

namespace {

// In cache order, holding each set for the length of the query.
std::vector<SetPtr> cachedSets()
{
    std::vector<SetPtr> sets;
    for (const auto& entry : store().cache)
        sets.push_back(entry.second);
    return sets;
}

// `Query` is a member function of the set, such as &Set::referencedFolders. Only cached sets are
// asked: a folder whose set was not loaded adds nothing.
template <typename Query>
platform::Array allSets(Query query)
{
    return ComVantorel_FerloQueryGathering::values(cachedSets(), query);
}

template <typename Query>
QStringList allSetNames(Query query, bool distinct)
{
    return ComVantorel_FerloQueryGathering::names(cachedSets(), query, distinct);
}

} // namespace

// Folders syncing with one shared file hold the same rules, so those rules are asked once for each
// such folder.
platform::Array Set::allReferencedCriteriaShellScripts() { return allSets(&Set::referencedCriteriaShellScripts); }
platform::Array Set::allReferencedCriteriaAppleScripts() { return allSets(&Set::referencedCriteriaAppleScripts); }
platform::Array Set::allReferencedCriteriaJavaScripts() { return allSets(&Set::referencedCriteriaJavaScripts); }
QStringList Set::allReferencedNonstandardAttributes() { return allSetNames(&Set::referencedNonstandardAttributes, false); }
QStringList Set::allReferencedSpotlightKinds() { return allSetNames(&Set::referencedSpotlightKinds, false); }
platform::Array Set::allReferencedFolders() { return allSets(&Set::referencedFolders); }
platform::Array Set::allReferencedApps() { return allSets(&Set::referencedApps); }
platform::Array Set::allReferencedActionAppleScripts() { return allSets(&Set::referencedActionAppleScripts); }
platform::Array Set::allReferencedActionJavaScripts() { return allSets(&Set::referencedActionJavaScripts); }
platform::Array Set::allReferencedActionShellScripts() { return allSets(&Set::referencedActionShellScripts); }
platform::Array Set::allReferencedAutomatorWorkflows() { return allSets(&Set::referencedAutomatorWorkflows); }
platform::Array Set::allReferencedServers() { return allSets(&Set::referencedServers); }
// Each set's tags are distinct already, but two folders may use the same tag, hence `distinct`
// across the sets too.
QStringList Set::allReferencedTags() { return allSetNames(&Set::referencedTags, true); }
