// Where the walk's item went: the record of an item its actions renamed,
// moved or rewrote follows it (or the name is marked left), the moves are
// counted for the cycle guard, and what the evaluation carried is stored in
// the records of where the actions left the item.

#include "worker/WorkerRun.h"

#include "model/actions/ActionPaths.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/ChildFileDataEnumerator.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/Clock.h"
#include "platform/files/FileIdentity.h"

#include <sys/stat.h>

#include <utility>

using Keys = ComVantorel_FerloFileDB::Keys;
using Paths = ComVantorel_FerloActionPaths;
using platform::Dictionary;
using platform::Value;

namespace {

// Whether `now`, read at the item's new name, is the item the walk read
// (`walked`) and has no other name: then nothing of it can still stand under
// the name it was walked under. A hard link, a copy or an item read without
// its identity or link count tells nothing.
bool isSoleNameOfWalkedItem(const struct statx& now, const std::optional<struct statx>& walked)
{
    return walked && (now.stx_mask & STATX_NLINK) && now.stx_nlink == 1
           && platform::FileIdentity::sameItem(now, *walked);
}

} // namespace

void ComVantorel_FerloWorkerRun::trackMovedItem(const FilePtr& file,
                                                const ComVantorel_FerloChildFileDataEnumerator& walker,
                                                Dictionary& record, const QString& originalPath,
                                                const std::optional<Dictionary>& parentContents)
{
    const QString currentPath = file->path();
    if (currentPath == originalPath) {
        // Left where it stood by actions that did not change it, or deleted
        // there (purged from the Trash): its entry goes with the next garbage
        // collection, so nothing marks it again.
        if (actionsChangedItem_)
            trackItemLeftAtItsName(walker, record, originalPath);
        return;
    }
    struct statx holderNow {};
    const NameHolder holder = holderOfName(walker, originalPath, &holderNow);
    const QStringView directory = Paths::parentView(currentPath);
    if (directory == Paths::parentView(originalPath)) {
        // Renamed in place: the entry of the new name is made (or found) and
        // marked, with the identity of what stands there now. The walked item
        // itself, alone under its new name, cannot also be at the old one:
        // then the old name needs no look of its own.
        if (!parentContents)
            return;
        const std::optional<struct statx> renamed = statItemNow(currentPath);
        if (!(renamed && isSoleNameOfWalkedItem(*renamed, walker.fileStatx())) && holder == NameHolder::walkedItem)
            return;
        Dictionary contents = *parentContents;
        const QString name = Paths::lastComponent(currentPath);
        const QString heldID = contents.value(name).toDictionary().value(Keys::fileID).toString();
        Dictionary entry = ComVantorel_FerloFileDB::fileDBEntryForName(
            contents, std::nullopt, directory.toString(), name, nullptr, renamed ? &*renamed : nullptr, -1, database_);
        // The action put the item at a name whose record is another item's,
        // one gone since: no save over that one, whose rules and progress
        // are not this item's. What the item knew comes with it instead.
        if (!entry.isSameObject(record) && !heldID.isEmpty() && heldID != entry.value(Keys::fileID).toString())
            entry = freshRecordAt(contents, directory.toString(), name, entry.value(Keys::fileID).toString());
        // A rename by the actions counts as a move of the item, so that a
        // rule renaming its own output again and again meets the cycle guard;
        // carried with what else the evaluation carries there, in one line.
        if (!entry.isSameObject(record))
            carryRecordState(currentPath, ComVantorel_FerloFileDB::movedState(record, actingRule_));
        // The old record stays under the old name until the garbage
        // collection, its file's matches forgotten: whatever stands at the
        // name now, or comes to it later, is another item, acted on as new.
        forgetMatches(record);
        return;
    }
    if (holder == NameHolder::walkedItem)
        return;
    markMovedAway(record, originalPath);
    // Gone from its volume (moved to another disk, which copies it and
    // frees its inode): where the identifier tells no item from a later one
    // given the same inode, the next file given it would pass for this one.
    // Elsewhere the birth time or stamp tells them apart, and the item's new
    // place needs no look.
    const std::optional<struct statx>& walked = walker.fileStatx();
    if (!walked || !ComVantorel_FerloRuleEngine::fileIDIsLasting(record.value(Keys::fileID).toString())) {
        const std::optional<platform::FileIdentity> moved = Paths::identityOf(currentPath);
        if (!walked || !moved || !(moved == platform::FileIdentity::ofItem(*walked)))
            record.setValue(Keys::fileID, QString());
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: File %1 moved out of folder. No longer tracking.").arg(currentPath));
    // Only the walked item itself counts as still there: a new file at the
    // name is another item, acted on as new. Already there by the end of
    // the actions, it may be their own doing (a script that refills the
    // name it files from): its record counts the move, so that the cycle
    // guard stops such a rule instead of letting it run for ever.
    if (holder == NameHolder::anotherItem && parentContents)
        carryMoveTo(*parentContents, record, Paths::parentPath(originalPath), Paths::lastComponent(originalPath),
                    holderNow);
}

void ComVantorel_FerloWorkerRun::carrySignatures(const QString& path, const platform::Array& signatures)
{
    // Held as given: the list of the item itself goes on growing with the
    // record it is, so rules a Continue leads to in this evaluation count too.
    QList<platform::Array>& carried = carriedSignatures_[path];
    for (const platform::Array& held : std::as_const(carried)) {
        if (held.isSameObject(signatures))
            return;
    }
    carried.append(signatures);
}

void ComVantorel_FerloWorkerRun::carryRecordState(const QString& path, const Dictionary& state)
{
    ComVantorel_FerloFileDB::carryRecord(carriedStates_[path], state);
}

void ComVantorel_FerloWorkerRun::carryInto(const QString& path, Dictionary& record, const Dictionary& carried)
{
    if (database_)
        database_->carryRecordAt(path, record.value(Keys::fileID).toString(), record, carried);
    else
        ComVantorel_FerloFileDB::carryRecord(record, carried);
    databaseDirty_ = true;
}

void ComVantorel_FerloWorkerRun::storeCarriedSignatures(const Dictionary& walked)
{
    if ((carriedSignatures_.isEmpty() && carriedStates_.isEmpty()) || !database_)
        return;
    // One carry per place, the rules and the state together.
    QHash<QString, Dictionary> carries = std::exchange(carriedStates_, {});
    for (auto carried = carriedSignatures_.cbegin(); carried != carriedSignatures_.cend(); ++carried) {
        platform::Array signatures;
        for (const platform::Array& held : carried.value())
            ComVantorel_FerloFileDB::appendMissing(signatures, held);
        Dictionary& carry = carries[carried.key()];
        if (!signatures.isEmpty())
            carry.setValue(Keys::ruleSignature, signatures);
    }
    carriedSignatures_.clear();
    bool failure = false;
    for (auto carried = carries.cbegin(); carried != carries.cend(); ++carried) {
        Dictionary record = database_->recordOfItemAt(carried.key());
        if (record.isEmpty() || carried.value().isEmpty())
            continue;
        if (!record.isSameObject(walked))
            carriedPaths_.insert(carried.key());
        carryInto(carried.key(), record, carried.value());
        failure = failure || carried.value().contains(Keys::actionsFailed);
    }
    // A failure, and the progress its retry goes on from, is not worked out
    // again from the lines around it (see keepFailure).
    if (failure)
        database_->writeQueuedLines();
}

void ComVantorel_FerloWorkerRun::trackItemLeftAtItsName(const ComVantorel_FerloChildFileDataEnumerator& walker,
                                                        Dictionary& record, const QString& path)
{
    struct statx holderNow {};
    switch (holderOfName(walker, path, &holderNow)) {
    case NameHolder::walkedItem:
        return;
    case NameHolder::anotherItem:
        // Rewritten at its name (a script's sed -i, an editor-style save):
        // the record, with the signatures the actions gave it, is the
        // rewritten file's, its identity included, so that no later walk
        // hands it to the item the script kept as a backup.
        adoptRecord(record, Paths::parentPath(path), Paths::lastComponent(path), holderNow);
        return;
    case NameHolder::nothing:
        // Taken away by the actions where no name of it is known (a script
        // that filed it into a subfolder), or deleted: the name is free for
        // a new file, which is acted on as new.
        markMovedAway(record, path);
        record.setValue(Keys::fileID, QString());
        return;
    }
}

void ComVantorel_FerloWorkerRun::adoptRecord(Dictionary& record, const QString& directory, const QString& name,
                                             const struct statx& holder)
{
    // Its identifier follows, so that the lookup at the next walk, and a
    // later rename of the file, find it as this record's item.
    const QString rewritten =
        ComVantorel_FerloRuleEngine::fileIDForStat(directory, name, holder, record.value(Keys::fileID).toString());
    ComVantorel_FerloFileDB::giveRecordTo(record, rewritten);
    // And the file map, so that a rename of the rewritten file before the
    // walk meets it again finds the record (the database may be written
    // before another pass); journaled, so that a kill before it is written
    // leaves the record the rewrite's all the same.
    if (database_) {
        const platform::Value& map = database_->root().value(Keys::fileMap);
        if (map.isDictionary())
            ComVantorel_FerloFileDB::updateFileMapEntry(map.toDictionary(), rewritten, name);
        database_->recordChanged({ComVantorel_FerloRecordChanges::Change::Kind::given, directory, name, rewritten});
    }
    databaseDirty_ = true;
}

Dictionary ComVantorel_FerloWorkerRun::freshRecordAt(Dictionary& contents, const QString& directory,
                                                   const QString& name, const QString& itemID)
{
    // Journaled first, as the lookup's own: a kill before the database is
    // written leaves the record the run held.
    if (database_)
        database_->recordChanged({ComVantorel_FerloRecordChanges::Change::Kind::fresh, directory, name, itemID});
    databaseDirty_ = true;
    Dictionary fresh = ComVantorel_FerloFileDB::freshRecord(contents, name, itemID);
    fresh.setMarked(true);
    return fresh;
}

void ComVantorel_FerloWorkerRun::carryMoveTo(const Dictionary& contents, const Dictionary& record,
                                             const QString& directory, const QString& name,
                                             const struct statx& holder)
{
    // The record just marked moved gives way to a fresh one for the holder.
    Dictionary fresh =
        ComVantorel_FerloFileDB::fileDBEntryForName(contents, std::nullopt, directory, name, nullptr, &holder, -1,
                                                    database_);
    if (fresh.value(Keys::fileID).toString() == record.value(Keys::fileID).toString())
        return;
    Dictionary counted;
    for (const QString& key : {Keys::movedCount, Keys::dateFirstMoved, Keys::movedByRule}) {
        if (record.contains(key))
            counted.setValue(key, record.value(key));
    }
    carryInto(ComVantorel_FerloFileDB::childPath(directory, name), fresh, counted);
}

void ComVantorel_FerloWorkerRun::markMovedAway(Dictionary& record, const QString& path)
{
    // Journaled first: a kill before the pass writes the database leaves
    // the name free all the same, for the item downloaded there again.
    if (database_)
        database_->journalNameLeft(path, record.value(Keys::fileID).toString(), actingRule_);
    ComVantorel_FerloFileDB::noteLeftByActions(record, actingRule_);
    databaseDirty_ = true;
}

void ComVantorel_FerloWorkerRun::forgetMatches(Dictionary& record)
{
    databaseDirty_ = true;
    ComVantorel_FerloFileDB::forgetMatches(record);
}

ComVantorel_FerloWorkerRun::NameHolder
ComVantorel_FerloWorkerRun::holderOfName(const ComVantorel_FerloChildFileDataEnumerator& walker,
                                         const QString& originalPath, struct statx* holder)
{
    // A saved search's result carries no identity: whatever stands there
    // is taken for it.
    const std::optional<struct statx>& walked = walker.fileStatx();
    if (!walked || !(walked->stx_mask & STATX_INO))
        return pemmetThreadSafeManager().pemmetFileExistsAtPath(originalPath) ? NameHolder::walkedItem
                                                                              : NameHolder::nothing;
    // Asked of the folder the walk read the item from, without walking the
    // path again, and read as the walk read it (no automount triggered).
    *holder = {};
    std::optional<bool> read = walker.currentItemNow(originalPath, holder);
    if (!read) {
        const std::optional<struct statx> byPath = statItemNow(originalPath, AT_NO_AUTOMOUNT);
        read = byPath.has_value();
        if (byPath)
            *holder = *byPath;
    }
    if (!*read)
        return NameHolder::nothing;
    return platform::FileIdentity::sameItem(*holder, *walked) ? NameHolder::walkedItem : NameHolder::anotherItem;
}
