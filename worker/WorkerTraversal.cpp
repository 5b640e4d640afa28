// One walk of one directory tree: which items are looked at, which are
// busy, the evaluation, the descent (also into other volumes, never twice
// into one file system and never back into a folder of its own path), the
// items that moved, and the garbage collection of the database at the end.

#include "worker/WorkerRun.h"

#include "model/actions/ActionPaths.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/Common.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/FolderFacts.h"
#include "model/files/UserCalendar.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/Selectors.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/files/NativePath.h"
#include "platform/files/OpenFileScanner.h"
#include "platform/predicates/ComparisonPredicate.h"

#include <QDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

using Keys = ComVantorel_FerloFileDB::Keys;
using Paths = ComVantorel_FerloActionPaths;
using platform::Dictionary;
using platform::Value;

struct ComVantorel_FerloWorkerRun::EnumeratorStack {
    struct Level {
        Value filesystem;
        std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator> enumerator;
    };
    std::vector<Level> levels;

    bool holds(const Value& filesystem) const
    {
        return std::any_of(levels.begin(), levels.end(),
                           [&filesystem](const Level& level) { return level.filesystem == filesystem; });
    }
};

struct ComVantorel_FerloWorkerRun::Walk {
    QString root;
    std::shared_ptr<ComVantorel_PemmetPathSet> changeSet;
    FilePtr rootData;
    bool wholeTreeChanged = false;
    bool recentlyPolled = false;
    bool changedDirectory = false;
    EnumeratorStack stack;
    double lastRunningCheck = 0;
};

namespace {

double nowSeconds()
{
    return platform::Clock::currentDate().timeIntervalSinceReferenceDate();
}

std::optional<struct statx> statPath(const QString& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, platform::NativePath::encode(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_INO, &info) != 0)
        return std::nullopt;
    return info;
}

// Whether the folder at `path` is the root of a mounted file system (bind
// mounts included), by the kernel's own mark or, where it has none, by a
// device that differs from its parent's.
bool isVolumeRoot(const QString& path, const struct statx& info)
{
    if (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return info.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    const std::optional<struct statx> parent = statPath(Paths::parentPath(path));
    return parent && (parent->stx_dev_major != info.stx_dev_major || parent->stx_dev_minor != info.stx_dev_minor);
}

// Whether the folder at `path` is one of the folders above it up to `root`
// (a bind mount of an ancestor would lead the walk round in a circle).
bool isOwnAncestor(const QString& path, const QString& root, const struct statx& info)
{
    QString ancestor = Paths::parentPath(path);
    while (true) {
        const std::optional<struct statx> above = statPath(ancestor);
        if (above && platform::FileIdentity::sameItem(*above, info))
            return true;
        if (ancestor == root || ancestor.size() <= root.size() || ancestor == QLatin1String("/"))
            return false;
        ancestor = Paths::parentPath(ancestor);
    }
}

std::optional<double> timeOf(const Value* value)
{
    if (value && value->isNumber())
        return value->toReal();
    if (value && value->isDate())
        return value->toDate().timeIntervalSinceReferenceDate();
    return std::nullopt;
}

std::optional<double> recordTime(const Dictionary& record, const QString& key)
{
    return timeOf(&record.value(key));
}

// The values of `keys` in a record, found in one pass over its keys rather
// than a lookup apiece; null where a key is absent. They hold until the
// record next changes.
template <std::size_t count>
std::array<const Value*, count> recordKeys(const Dictionary& record, const std::array<const QString*, count>& keys)
{
    std::array<const Value*, count> found{};
    for (const auto& [key, value] : record) {
        for (std::size_t i = 0; i < count; ++i) {
            // The first of equal keys counts, as for a lookup.
            if (!found[i] && ComVantorel_FerloFileDB::isKey(key, *keys[i]))
                found[i] = &value;
        }
    }
    return found;
}

} // namespace

std::shared_ptr<ComVantorel_PemmetPathSet>
ComVantorel_FerloWorkerRun::expandEventPaths(const std::shared_ptr<ComVantorel_PemmetPathSet>& events,
                                             const QString& root) const
{
    if (!events) {
        auto everything = std::make_shared<ComVantorel_PemmetPathSet>(ComVantorel_PemmetPathSet::DropCovered);
        everything->addPath(root, ComVantorel_PemmetPathSet::subtreeDepth);
        return everything;
    }
    if (events->depthForPath(root) == ComVantorel_PemmetPathSet::subtreeDepth || !ruleSet_)
        return events;

    // A top-N condition ranks an item among its siblings, so a change to one
    // item can change the answer for the others.
    QString rankedAttribute;
    for (const ComVantorel_FerloRulePtr& rule : ruleSet_->ruleList()) {
        if (!ruleSet_->isRuleActive(*rule))
            continue;
        bool found = false;
        const auto predicate = rule->cachedPredicate();
        if (!predicate)
            continue;
        const platform::Predicate& top = *predicate;
        top.pemmetEnumerateSubpredicatesUsingBlock([&](const platform::Predicate& node, bool* stop) {
            const auto* comparison = dynamic_cast<const platform::ComparisonPredicate*>(&node);
            if (comparison && comparison->customSelector() == ComVantorel_FerloSelectors::isInTheTop
                && comparison->leftExpression()) {
                rankedAttribute = comparison->leftExpression()->keyPath();
                found = true;
                *stop = true;
            }
        });
        if (found)
            break;
    }
    if (rankedAttribute.isNull())
        return events;

    auto expanded = std::make_shared<ComVantorel_PemmetPathSet>(ComVantorel_PemmetPathSet::DropCovered);
    events->enumeratePathsWithBlock([&](const QString& path, int depth, bool*) {
        expanded->addPath(path, depth);
        if (path == root)
            return;
        const QString parent = Paths::parentPath(path);
        expanded->addPath(parent, ComVantorel_PemmetPathSet::childrenDepth);
        if (rankedAttribute == QLatin1String("dateModified") || rankedAttribute == QLatin1String("subitemCount")) {
            if (parent != root)
                expanded->addPath(Paths::parentPath(parent), ComVantorel_PemmetPathSet::childrenDepth);
        } else if (rankedAttribute == QLatin1String("sizeObject")) {
            QString ancestor = parent;
            while (ancestor != root && ancestor != QLatin1String("/")) {
                ancestor = Paths::parentPath(ancestor);
                expanded->addPath(ancestor, ComVantorel_PemmetPathSet::childrenDepth);
            }
        }
    });
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Event paths updated: %1").arg(expanded->description()));
    return expanded;
}

bool ComVantorel_FerloWorkerRun::stillRunning(double* lastRunningCheck)
{
    if (forced_)
        return true;
    const double now = nowSeconds();
    const double previous = *lastRunningCheck;
    *lastRunningCheck = now;
    if (now - previous <= runningCheckInterval)
        return true;
    // No answer in time counts as a stop: a scheduler that cannot answer
    // cannot have wanted this run to go on.
    if (scheduler_->isRunning().value_or(false))
        return true;
    PemmetLog(QStringLiteral("Ferlo stopped. Aborting run."));
    aborted_ = true;
    return false;
}

void ComVantorel_FerloWorkerRun::processDirectory(ComVantorel_FerloFileDB& database, const Dictionary& context,
                                                  const std::shared_ptr<ComVantorel_PemmetPathSet>& events)
{
    // Nothing in a pass sets the default zone or locale: the conditions'
    // calendar checks them once per pass, not once per date.
    const ComVantorel_FerloUserCalendar::SteadyDefaults steadyDefaults;
    Walk walk;
    if (!beginWalk(database, context, events, walk))
        return;
    while (!walk.stack.levels.empty() && !aborted_) {
        const std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator> walker = walk.stack.levels.back().enumerator;
        const FilePtr file = walker->nextObject();
        if (!file) {
            walk.stack.levels.pop_back();
            walk.lastRunningCheck = 0;
            continue;
        }
        if (!stillRunning(&walk.lastRunningCheck) || !walkItem(walk, *walker, file))
            break;
    }
    if (!aborted_)
        endWalk(database);
    if (walk.changedDirectory)
        QDir::setCurrent(QStringLiteral("/"));
}

bool ComVantorel_FerloWorkerRun::beginWalk(ComVantorel_FerloFileDB& database, const Dictionary& context,
                                           const std::shared_ptr<ComVantorel_PemmetPathSet>& events, Walk& walk)
{
    walk.root = database.rootPath();
    walk.changeSet = expandEventPaths(events, walk.root);
    carriedSignatures_.clear();
    carriedStates_.clear();
    carriedPaths_.clear();
    database.expireOutputIdentities();

    walk.rootData = database.rootFileData(std::make_shared<ComVantorel_FerloFolderFacts>());
    // No events: the change set is the whole tree, which covers every item
    // the walk offers (a saved search's results lie anywhere).
    walk.wholeTreeChanged = !events && !walk.rootData->isSmartFolder();
    Dictionary rootContext = walk.rootData->executionContext().value_or(Dictionary());
    for (const auto& entry : context)
        rootContext.setValue(entry.first, entry.second);
    walk.rootData->setExecutionContext(rootContext);

    const auto handler = [](const QString& path, const platform::Error& error) {
        PemmetLog(QStringLiteral("Received error while processing file %1: %2").arg(path, error.description));
        return true;
    };
    const auto enumerator = ComVantorel_FerloChildFileDataEnumerator::initWithFileData(
        walk.rootData, handler, ComVantorel_FerloHiddenItems::included, rootIdentity_ ? &*rootIdentity_ : nullptr);
    if (!enumerator) {
        if (isStillTheProcessedFolder(walk.root))
            PemmetLog(QStringLiteral("Can't process directory %1. Maybe it was unmounted?").arg(walk.root));
        else
            stopForChangedFolder(walk.root);
        return false;
    }
    if (!walk.root.endsWith(QStringLiteral(".savedSearch"))) {
        walk.changedDirectory = enumerator->changeToRootFolder();
        if (!walk.changedDirectory)
            PemmetLog(QStringLiteral("Could not switch to directory: <%1>").arg(walk.root));
    }
    // Watched from before the walk's first scan of open files, so that the
    // test right before actions on the folder's items is answered from it.
    openFileIndex().watchDirectory(walk.root);
    walk.stack.levels.push_back({walk.rootData->filesystemIdentifier(), enumerator});
    const std::optional<platform::Date> lastPoll = database.lastPollTime();
    walk.recentlyPolled =
        lastPoll && lastPoll->timeIntervalSinceReferenceDate() > nowSeconds() - ComVantorel_FerloCommon::scanInterval();
    return true;
}

bool ComVantorel_FerloWorkerRun::walkItem(Walk& walk, ComVantorel_FerloChildFileDataEnumerator& walker,
                                          const FilePtr& file)
{
    const QString path = file->path();
    // An item the walk has just read is there (its attributes are that
    // read); a saved search's result is only a path.
    const std::optional<struct statx>& walked = walker.fileStatx();
    if (!walked && !file->exists()) {
        PemmetLog(QStringLiteral("File %1 has disappeared!").arg(path));
        return true;
    }
    const bool isFolder = walked ? S_ISDIR(walked->stx_mode) : file->isFolder();
    // A fallback made only when needed: value_or() would make (and
    // drop) an empty dictionary for every item.
    std::optional<Dictionary> attributes = file->ferloAttributes();
    Dictionary record = attributes ? *std::move(attributes) : Dictionary();
    const std::optional<Dictionary> parentContents = file->parentContentsDB();
    carriedPaths_.remove(path);
    learnOutputSignatures(record);

    // Set by this item's evaluation only: an item not evaluated needs
    // no look at its name after it.
    actionsChangedItem_ = false;
    actingRule_.clear();
    bool busy = false;
    if (!isLookedAt(walk, path, record, isFolder)) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Skipped %1. File/folder not part of change set/file event.").arg(path));
        if (isFolder)
            walker.skipDescendants();
    } else if (isBusyItem(file, record)) {
        if (isFolder)
            walker.skipDescendants();
        busy = true;
    } else if (!(checksEachItemsFolder() ? walker.currentFolderStillAtItsPath()
                                         : walker.currentFolderFoundAtItsPath())) {
        stopForChangedFolder(Paths::parentPath(path));
        return false;
    } else if (!evaluateWalkedItem(walk, walker, file, record, isFolder)) {
        return false;
    }
    // A busy item is due when the busy retries look at it again: a
    // failure's retry time, past while it stays open, would call a pass at
    // once, again and again.
    if (!busy)
        noteItemDue(record);
    trackMovedItem(file, walker, record, path, parentContents);
    storeCarriedSignatures(record);
    return true;
}

void ComVantorel_FerloWorkerRun::learnOutputSignatures(Dictionary& record)
{
    // An item a script of a rule put where its path was not known (a
    // subfolder, or a new link of it) is that rule's output, found by its
    // identity, when the walk first meets it there: its record learns the
    // rule, and the rules done on it before when it is the item the rule
    // acted on.
    if (!database_ || !database_->hasOutputIdentities() || record.contains(Keys::predictedProcessTime))
        return;
    const platform::Array signatures = database_->outputSignatures(record.value(Keys::fileID).toString());
    if (signatures.isEmpty())
        return;
    ComVantorel_FerloFileDB::learnSignatures(record, signatures);
    databaseDirty_ = true;
}

bool ComVantorel_FerloWorkerRun::isLookedAt(const Walk& walk, const QString& path, const Dictionary& record,
                                            bool isFolder) const
{
    return (nowSeconds() >= recordTime(record, Keys::predictedProcessTime).value_or(0.0))
           || (!walk.recentlyPolled && record.value(Keys::shouldPoll).toBool()) || walk.wholeTreeChanged
           || walk.changeSet->coversPath(path) || (isFolder && walk.changeSet->containsDescendantOfPath(path))
           || record.value(Keys::forceDeferred).toBool() || forced_;
}

bool ComVantorel_FerloWorkerRun::evaluateWalkedItem(Walk& walk, ComVantorel_FerloChildFileDataEnumerator& walker,
                                                    const FilePtr& file, Dictionary& record, bool isFolder)
{
    bool descend = false;
    try {
        heldBackBusy_ = false;
        walkedBy_ = &walker;
        descend = processFile(file, walk.rootData);
        walkedBy_ = nullptr;
        // Its folder was found moved or replaced before its actions.
        if (aborted_)
            return false;
        if (!heldBackBusy_) {
            const auto held = recordKeys<2>(record, {&Keys::forceDeferred, &Keys::foundBusyTime});
            if (held[0])
                record.remove(Keys::forceDeferred);
            if (held[1]) {
                record.remove(Keys::foundBusyTime);
                databaseDirty_ = true;
            }
        }
    } catch (const platform::FerloException& exception) {
        logItemException(file, exception.reason());
    } catch (const std::exception& exception) {
        logItemException(file, QString::fromLocal8Bit(exception.what()));
    }
    if (!descend) {
        if (isFolder)
            walker.skipDescendants();
        return true;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Recursing into directory: %1").arg(file->path()));
    descendInto(file, walker, walk.root, walk.stack);
    record.setValue(Keys::cover, true);
    return true;
}

void ComVantorel_FerloWorkerRun::logItemException(const FilePtr& file, const QString& reason)
{
    walkedBy_ = nullptr;
    PemmetLog(QStringLiteral("Caught exception while processing %1: %2").arg(file->displayName(), reason));
    PemmetLogLoadAddress(QStringLiteral("main"));
}

void ComVantorel_FerloWorkerRun::noteItemDue(const Dictionary& record)
{
    const auto done = recordKeys<4>(record, {&Keys::predictedProcessTime, &Keys::lastExecutionErrorTime,
                                             &Keys::shouldPoll, &Keys::actionsFailed});
    // An item whose rule failed is due for its retry along the error
    // sequence, also when this pass looked only at other changes; one with
    // an error of its conditions waits for a change.
    if (const std::optional<double> predicted = timeOf(done[0])) {
        if (done[3] && done[3]->toBool())
            errorFireTime_ = std::min(errorFireTime_, *predicted);
        else if (!done[1])
            predictedFireTime_ = std::min(predictedFireTime_, *predicted);
    }
    if (done[2] && done[2]->toBool())
        needsPolling_ = true;
}

void ComVantorel_FerloWorkerRun::endWalk(ComVantorel_FerloFileDB& database)
{
    database.setLastPollTime(platform::Clock::currentDate());
    goOnOutsideTheWalk(database);
    QSet<QString> ruleIDs;
    if (ruleSet_ && !(folderFlags_ & ComVantorel_FerloRuleEngine::trashBit)) {
        for (const ComVantorel_FerloRulePtr& rule : ruleSet_->ruleList())
            ruleIDs.insert(rule->identifierString());
    }
    ComVantorel_FerloFileDB::DisposalBlock disposal;
    if (folderFlags_ & ComVantorel_FerloRuleEngine::trashBit) {
        disposal = [this](const QString& name, Dictionary& entry) {
            if (!entry.contains(Keys::uninstalledFilesDirectory))
                return false;
            return restoreSweptFilesIfReinstalled(name, entry);
        };
    }
    database.collectGarbageWithRuleIDs(ruleIDs, monitoredAttributes_, disposal);
}

bool ComVantorel_FerloWorkerRun::isBusyItem(const FilePtr& file, Dictionary& record)
{
    const double now = nowSeconds();
    // Read once for both tests, without a date object made per item.
    const std::optional<ComVantorel_FerloFileData::PosixAttributes> attributes = file->_posixAttributes();
    bool busy = isOpenElsewhere(file, attributes);
    if (!busy && attributes) {
        const double time = attributes->modificationDate.timeIntervalSinceReferenceDate();
        busy = time >= processTime_.timeIntervalSinceReferenceDate() && time <= now + busyWindow;
    } else if (!busy && pemmetDebugOn()) {
        PemmetLog(QStringLiteral("DEBUG: Could not get modification date from %1: the item cannot be examined")
                      .arg(file->path()));
    }
    if (!busy)
        return false;
    holdBackBusyItem(file, record);
    return true;
}

void ComVantorel_FerloWorkerRun::holdBackBusyItem(const FilePtr& file, Dictionary& record)
{
    const double now = nowSeconds();
    PemmetLog(QStringLiteral("File %1 is busy. Skipping for now.").arg(file->displayName()));
    if (!record.contains(Keys::foundBusyTime)) {
        record.setValue(Keys::foundBusyTime, platform::Date(now));
        databaseDirty_ = true;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Tapping busy retry sequence."));
    const platform::Date found = record.value(Keys::foundBusyTime).toDate(platform::Date(now));
    busyFireTime_ = std::min(busyFireTime_, now + retryDelayForElapsed(busyRetrySequence_, found, platform::Date(now)));
    if (forced_)
        record.setValue(Keys::forceDeferred, true);
}

platform::OpenFileIndex& ComVantorel_FerloWorkerRun::openFileIndex()
{
    if (!openFiles_)
        openFiles_ = std::make_unique<platform::OpenFileIndex>();
    return *openFiles_;
}

std::optional<struct statx> ComVantorel_FerloWorkerRun::statItemNow(const QString& path, int flags)
{
    return ComVantorel_FerloFileDB::statOf(path, flags);
}

std::optional<struct statx> ComVantorel_FerloWorkerRun::statActedItemNow(const QString& path) const
{
    struct statx info {};
    const std::optional<bool> read = walkedBy_ ? walkedBy_->currentItemNow(path, &info) : std::nullopt;
    if (!read)
        return statItemNow(path);
    return *read ? std::optional<struct statx>(info) : std::nullopt;
}

bool ComVantorel_FerloWorkerRun::isOpenElsewhereNow(const QString& path, const std::optional<struct statx>& item)
{
    platform::Error error;
    // An item that cannot be read is asked by path, which tells why.
    const std::optional<bool> busy =
        item ? openFileIndex().isOpenNow(path, *item, &error) : openFileIndex().isOpenNow(path, &error);
    if (!busy && pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Could not check whether %1 is open: %2").arg(path, error.description));
    return busy.value_or(false);
}

bool ComVantorel_FerloWorkerRun::isOpenElsewhere(
    const FilePtr& file, const std::optional<ComVantorel_FerloFileData::PosixAttributes>& attributes)
{
    std::optional<bool> open;
    if (attributes) {
        if (attributes->fileType == ComVantorel_FerloFileData::ResourceTypes::symbolicLink)
            return false;
        // The walk's scan ages by the run's clock; a fresher one made for
        // the test before actions serves as well.
        const double now = nowSeconds();
        const bool due = now - openFilesTime_ > runningCheckInterval || now < openFilesTime_;
        if (due)
            openFilesTime_ = now;
        // The file data keeps the device as (major << 32 | minor); the kernel's
        // dev_t packs the two differently.
        const quint64 device = makedev(quint32(attributes->device >> 32), quint32(attributes->device & 0xFFFFFFFFu));
        platform::Error error;
        open = openFileIndex().contains(qMakePair(device, attributes->inode),
                                    due ? platform::OpenFileIndex::Clock::duration::zero()
                                        : platform::OpenFileIndex::Clock::duration::max(),
                                    &error);
        if (!open && pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Could not list the open files: %1").arg(error.description));
    }
    if (open)
        return *open;
    try {
        return file->isBusy();
    } catch (const platform::FerloException& exception) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: %1").arg(exception.reason()));
        return false;
    }
}

bool ComVantorel_FerloWorkerRun::isStillTheProcessedFolder(const QString& directory) const
{
    return !rootIdentity_
           || platform::FileIdentity::ofPath(directory, platform::FileIdentity::Links::follow) == rootIdentity_;
}

bool ComVantorel_FerloWorkerRun::checksEachItemsFolder() const
{
    using Engine = ComVantorel_FerloRuleEngine;
    return folderFlags_ & (Engine::trashBit | Engine::safariBit | Engine::firefoxBit | Engine::chromeBit);
}

bool ComVantorel_FerloWorkerRun::mayActOnWalkedItem(const FilePtr& file)
{
    if (!walkedBy_ || walkedBy_->currentFolderStillAtItsPath())
        return true;
    stopForChangedFolder(Paths::parentPath(file->path()));
    return false;
}

void ComVantorel_FerloWorkerRun::stopForChangedFolder(const QString& path)
{
    PemmetLog(QStringLiteral("Stopping the run: %1 is no longer the folder being processed "
                             "(it was moved, removed or replaced by a link).")
                  .arg(path));
    aborted_ = true;
}

bool ComVantorel_FerloWorkerRun::descendInto(const FilePtr& file,
                                             const ComVantorel_FerloChildFileDataEnumerator& walker,
                                             const QString& rootPath, EnumeratorStack& stack)
{
    const QString path = file->path();
    // What the walk read through the folder's descriptor, not what the path
    // leads to by now; at an automount point the walk stopped short of what
    // gets mounted there.
    std::optional<struct statx> info = walker.fileStatx();
    if (!info || (info->stx_attributes & STATX_ATTR_AUTOMOUNT))
        info = statPath(path);
    if (!info) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Could not check if path %1 is a volume root: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (!isVolumeRoot(path, *info))
        return true;
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: %1 is a volume mount.").arg(path));
    // The folder's contents are walked by an enumerator of their own, or not at all.
    stack.levels.back().enumerator->skipDescendants();
    const platform::FileIdentity mounted = platform::FileIdentity::of(*info);
    const Value filesystem = file->filesystemIdentifier();
    if (stack.holds(filesystem) || isOwnAncestor(path, rootPath, *info)) {
        PemmetLog(QStringLiteral("%1 loops back to already traversed filesystem. Not descending.").arg(path));
        return false;
    }
    if (const auto enumerator = ComVantorel_FerloChildFileDataEnumerator::initWithFileData(
            file, nullptr, ComVantorel_FerloHiddenItems::included, &mounted)) {
        stack.levels.push_back({filesystem, enumerator});
        return true;
    }
    return false;
}
