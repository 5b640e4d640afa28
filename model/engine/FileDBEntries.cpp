// The functions on a file database's dictionaries: the entry lookup that
// follows renamed files through the file map, the map's bookkeeping, and the
// breadth-first walk over the records.

#include "model/engine/FileDB.h"

#include "model/engine/RuleEngine.h"
#include "model/files/FileDBEntryLookup.h"
#include "model/files/RecordChanges.h"
#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileVersion.h"
#include "platform/files/NativePath.h"

#include <QMultiHash>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <optional>

using Keys = ComVantorel_FerloFileDB::Keys;
using Change = ComVantorel_FerloRecordChanges::Change;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// The keys of a new record that a pass evaluates and matches to no rule.
constexpr qsizetype newRecordRoom = 4;

bool isValidFileID(const QString& fileID)
{
    return !fileID.isEmpty() && fileID != QLatin1String("0");
}

// Points the file map's entry of a file, `held` as the map holds it (null
// when the map had none and has just appended it), at `name` and marks it
// seen; whether the map changed.
bool pointMapEntryAt(Value& held, const QString& name)
{
    bool changed = false;
    Dictionary entry = held.toDictionary();
    if (!held.isDictionary()) {
        held = entry;
        changed = true;
    }
    if (entry.value(Keys::name).textView() != name) {
        entry.setValue(Keys::name, name);
        changed = true;
    }
    // The entry found above is the one markFileMapEntry would look up again.
    entry.setMarked(true);
    return changed;
}

// Marks `entry` seen and points the map at it. `mapped`, when given, is the
// map's entry of `fileID` as the caller has just found or appended it: one
// lookup of the map per item.
void markEntry(Dictionary& entry, const std::optional<Dictionary>& fileMap, const QString& fileID, const QString& name,
               bool* changed, Value* mapped = nullptr)
{
    entry.setMarked(true);
    if (!isValidFileID(fileID) || !fileMap)
        return;
    const bool mapChanged = mapped ? pointMapEntryAt(*mapped, name)
                                   : ComVantorel_FerloFileDB::updateFileMapEntry(fileMap, fileID, name);
    if (mapChanged && changed)
        *changed = true;
}

// The path of `name` in `directory`, or the name alone where none is given.
QString pathOf(const QString& directory, const QString& name)
{
    return directory.isEmpty() ? name : ComVantorel_FerloFileDB::childPath(directory, name);
}

// Whether the item at `name` in `directory` is the one with identifier
// `fileID` (for a saved search: `name` is a full path), read through the
// caller's descriptor of the folder when it has one.
bool holdsItem(int directoryFd, const QString& directory, const QString& name, const QString& fileID)
{
    if (directoryFd < 0 || directory.isEmpty())
        return ComVantorel_FerloRuleEngine::fileIDForPath(pathOf(directory, name)) == fileID;
    struct statx info {};
    return platform::DirectoryEntries::statxEntry(directoryFd, platform::NativePath::encode(name), &info, name,
                                                  nullptr)
           && ComVantorel_FerloRuleEngine::fileIDForStat(directory, name, info, fileID) == fileID;
}

// The inode number an item identifier spells first.
std::optional<quint64> inodeOf(const QString& fileID)
{
    qsizetype digits = 0;
    while (digits < fileID.size() && fileID.at(digits).isDigit())
        ++digits;
    bool number = false;
    const quint64 inode = QStringView(fileID).left(digits).toULongLong(&number);
    return number ? std::optional<quint64>(inode) : std::nullopt;
}

// The names of one folder by inode number, as its entries tell them, kept
// while the folder is unchanged: a walk that meets many items replaced in
// place reads the folder once.
class InodeNames {
public:
    // The names in the folder at `directory` (or open at `directoryFd`)
    // whose entries give `inode`.
    QList<QByteArray> namesOf(int directoryFd, const QString& directory, quint64 inode)
    {
        platform::FileDescriptor opened;
        if (directoryFd < 0) {
            opened.reset(::open(platform::NativePath::encode(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            directoryFd = opened.get();
        }
        struct stat info {};
        if (directoryFd < 0 || ::fstat(directoryFd, &info) != 0)
            return {};
        // A folder's entries change with its modification time. Its path
        // too: a later folder can take a removed one's inode, and its size
        // and time can match.
        const platform::FileVersion version = platform::FileVersion::ofAttributes(info);
        if (!(version == version_) || directory != directory_) {
            names_.clear();
            version_ = version;
            directory_ = directory;
            const bool read = platform::DirectoryEntries::forEachWithInode(
                directoryFd, directory,
                [this](const QByteArray& name, quint64 number) {
                    names_.insert(number, name);
                    return true;
                },
                nullptr);
            if (!read) {
                version_ = {};
                directory_.clear();
            }
        }
        return names_.values(inode);
    }

private:
    platform::FileVersion version_;
    QString directory_;
    QMultiHash<quint64, QByteArray> names_;
};

// Another name in `directory` (not `name`) under which the item with
// identifier `fileID` still stands; "" for none. Asked only of an item found
// under a name whose record is another's.
QString otherNameOf(int directoryFd, const QString& directory, const QString& name, const QString& fileID)
{
    const std::optional<quint64> inode = inodeOf(fileID);
    if (!inode || directory.isEmpty())
        return QString();
    // One per walking thread: lookups hold no state shared between threads.
    thread_local InodeNames names;
    for (const QByteArray& native : names.namesOf(directoryFd, directory, *inode)) {
        const QString other = platform::NativePath::decode(native);
        if (other != name && holdsItem(directoryFd, directory, other, fileID))
            return other;
    }
    return QString();
}

// Whether a kill cut an action short on the record's item while the action
// was under way (see ComVantorel_FerloFileDB::CutRule): another item at its
// name is then that action's rewrite, and the record stays with the name.
bool hasActionUnderWay(const Dictionary& record)
{
    const Value& cut = record.value(Keys::actionsDone);
    if (!cut.isDictionary())
        return false;
    for (const auto& entry : cut.toDictionary()) {
        if (!ComVantorel_FerloFileDB::cutRule(entry.second).begunChange.isEmpty())
            return true;
    }
    return false;
}

// Whether anything stands at `name` in the folder.
bool holdsAnything(int directoryFd, const QString& directory, const QString& name)
{
    if (directoryFd < 0 || directory.isEmpty())
        return !ComVantorel_FerloRuleEngine::fileIDForPath(pathOf(directory, name)).isEmpty();
    struct statx info {};
    return platform::DirectoryEntries::statxEntry(directoryFd, platform::NativePath::encode(name), &info, name, nullptr);
}

// Whether `other` is the name a program gives the original it keeps when it
// writes a new file at `name` (sed -i.bak, an editor's "~" backup,
// exiftool's "_original"): the file at `name` is then that one rewritten,
// which keeps the name's record, whoever rewrote it.
bool isBackupNameOf(const QString& other, const QString& name)
{
    static const std::array<QLatin1String, 4> suffixes{QLatin1String("~"), QLatin1String(".bak"),
                                                       QLatin1String("_original"), QLatin1String(".orig")};
    if (other.size() <= name.size() || !other.startsWith(name))
        return false;
    const QStringView rest = QStringView(other).mid(name.size());
    return std::any_of(suffixes.cbegin(), suffixes.cend(), [&](QLatin1String suffix) { return rest == suffix; });
}

// Forgets what a record knew of the name it leaves for its item's new one,
// the mark that the item left that name too: it stands at the new one.
void renameRecord(Dictionary& entry)
{
    entry.remove(Keys::dupeOriginalName);
    entry.remove(Keys::dateDiffed);
    entry.remove(Keys::predictedProcessTime);
    entry.remove(Keys::dateMoved);
}

// Whether `old`, the record at `oldName`, is that of the item `fileID` and
// the name no longer holds it: the item was renamed. One whose action was
// under way when a kill came stays with its name while anything stands
// there (the action's rewrite).
bool isLeftBehind(const Value& old, int directoryFd, const QString& directory, const QString& oldName,
                  const QString& fileID)
{
    return old.isDictionary() && old.toDictionary().value(Keys::fileID).toString() == fileID
           && !holdsItem(directoryFd, directory, oldName, fileID)
           && !(hasActionUnderWay(old.toDictionary()) && holdsAnything(directoryFd, directory, oldName));
}

// The name of the folder, not `name`, that holds the record of the item
// `fileID` left behind (see isLeftBehind), as the file map tells; "" for none.
QString recordLeftBehind(const Dictionary& contents, const std::optional<Dictionary>& fileMap, int directoryFd,
                         const QString& directory, const QString& name, const QString& fileID)
{
    if (!fileMap)
        return QString();
    const QString oldName = fileMap->value(fileID).toDictionary().value(Keys::name).toString();
    if (oldName.isEmpty() || oldName == name)
        return QString();
    return isLeftBehind(contents.value(oldName), directoryFd, directory, oldName, fileID) ? oldName : QString();
}

void tell(ComVantorel_FerloRecordChanges* changes, Change::Kind kind, const QString& directory, const QString& name,
          const QString& itemID, const QString& otherName = QString())
{
    if (changes && !directory.isEmpty())
        changes->recordChanged(Change{kind, directory, name, itemID, otherName});
}

// Puts `displaced`, the record of an item that no longer stands at `from`,
// under the name of the folder where its item stands now; a record found
// there, of another item, goes on the same way. So whatever permutation of
// names the user made (a swap, a rotation, a chain of renames), each record
// follows its item. A record whose item stands nowhere in the folder is let
// go; one that meets its item's own record (a hard link's) leaves it what it
// knew. Each step fills a name the chain had not filled: it ends.
void followDisplaced(Dictionary& contents, const std::optional<Dictionary>& fileMap, const QString& directory,
                     int directoryFd, Dictionary displaced, QString from, bool* changed,
                     ComVantorel_FerloRecordChanges* changes)
{
    QSet<QString> filled;
    for (;;) {
        const QString itemID = displaced.value(Keys::fileID).toString();
        const QString at = otherNameOf(directoryFd, directory, from, itemID);
        if (at.isEmpty() || filled.contains(at))
            break;
        filled.insert(at);
        const Value& slot = contents.value(at);
        const bool held = slot.isDictionary();
        const Dictionary there = held ? slot.toDictionary() : Dictionary();
        const QString thereID = there.value(Keys::fileID).toString();
        if (changed)
            *changed = true;
        tell(changes, Change::Kind::followed, directory, at, itemID, from);
        if (!ComVantorel_FerloFileDB::followRecord(contents, displaced, at))
            break;
        ComVantorel_FerloFileDB::updateFileMapEntry(fileMap, itemID, at);
        if (!held || !isValidFileID(thereID) || there.contains(Keys::dateMoved) || hasActionUnderWay(there))
            break;
        displaced = there;
        from = at;
    }
}


// The record of the item `fileID` at a name that has none, put into
// `held`, the name's place in `contents` (null): the one the item left
// behind under another name (renamed), or a new one.
Dictionary renamedOrNewEntry(Dictionary& contents, Value& held, const std::optional<Dictionary>& fileMap,
                             const QString& directory, const QString& name, bool* changed, int directoryFd,
                             const QString& fileID, ComVantorel_FerloRecordChanges* changes)
{
    // The map's entry of the file, found or appended once: it tells a
    // rename and is then pointed at the name (markEntry fills an appended
    // one). A handle shares the map's storage, which outlives it.
    Value noMapEntry;
    Value& mapped = isValidFileID(fileID) && fileMap ? Dictionary(*fileMap).findOrInsert(fileID) : noMapEntry;
    Array doneBefore;
    QString keptFrom;
    if (mapped.isDictionary()) {
        const QString oldName = mapped.toDictionary().value(Keys::name).toString();
        const Value& old = oldName.isEmpty() || oldName == name ? Value() : contents.value(oldName);
        const bool keptBeside = isBackupNameOf(name, oldName) && holdsAnything(directoryFd, directory, oldName);
        if (isLeftBehind(old, directoryFd, directory, oldName, fileID) && !keptBeside) {
            // Renamed: the same file (volume, inode and birth time) under a
            // new name, and its old name is gone or holds another item (a
            // new file saved there), which is new. Not the original kept
            // beside a rewrite (see isBackupNameOf).
            Dictionary entry = old.toDictionary();
            contents.remove(oldName); // `held` goes stale here
            ComVantorel_FerloFileDB::followRecord(contents, entry, name);
            tell(changes, Change::Kind::followed, directory, name, fileID, oldName);
            markEntry(entry, fileMap, fileID, name, changed, &mapped);
            if (changed)
                *changed = true;
            return entry;
        }
        // The original kept beside its rewrite (or beside another file the
        // user put at its name): the name's record stays there, and the item
        // itself is still the one the rules completed on: they are done on
        // it under its backup name too.
        if (keptBeside && old.isDictionary()) {
            doneBefore = old.toDictionary().value(Keys::ruleSignature).toArray();
            keptFrom = oldName;
        }
    }
    // Made at once with room for what every new record of an evaluated
    // item holds: its identifier, the date added that the join records
    // next, and the predicted process time and whether to poll, which a
    // pass records for each item it evaluates. Grown a key at a time, it
    // would be moved to a new allocation for each.
    Dictionary entry;
    entry.reserve(newRecordRoom);
    entry.setValue(Keys::fileID, fileID);
    if (!doneBefore.isEmpty())
        ComVantorel_FerloFileDB::learnSignatures(entry, doneBefore);
    held = entry;
    if (!doneBefore.isEmpty())
        tell(changes, Change::Kind::learned, directory, name, fileID, keptFrom);
    if (changed)
        *changed = true;
    markEntry(entry, fileMap, fileID, name, changed, &mapped);
    return entry;
}

// The record at `name` of the item `fileID` that stands there now, when the
// record names another item (`recorded`): it follows its item to the name
// it stands at now, and this item's own record comes here; with no such
// record, a record whose item left the name gives way to a new one, and
// one whose item is gone (replaced in place, as an editor saves) or kept
// beside it as a backup (a rewrite) takes the new item's identity. None
// when the name is left to renamedOrNewEntry.
std::optional<Dictionary> entryOfAnotherItem(Dictionary& contents, const std::optional<Dictionary>& fileMap,
                                             const QString& directory, const QString& name, bool* changed,
                                             int directoryFd, const QString& fileID, const QString& recorded,
                                             ComVantorel_FerloRecordChanges* changes)
{
    Value& held = contents.findOrInsert(name);
    Dictionary entry = held.toDictionary();
    if (changed)
        *changed = true;
    const bool vacated = entry.contains(Keys::dateMoved);
    if (isValidFileID(fileID) && !hasActionUnderWay(entry)) {
        const bool ownElsewhere = !recordLeftBehind(contents, fileMap, directoryFd, directory, name, fileID).isEmpty();
        const QString itemAt =
            vacated || !isValidFileID(recorded) ? QString() : otherNameOf(directoryFd, directory, name, recorded);
        if (ownElsewhere || (!itemAt.isEmpty() && !isBackupNameOf(itemAt, name))) {
            contents.remove(name); // `held` goes stale here
            if (!itemAt.isEmpty())
                followDisplaced(contents, fileMap, directory, directoryFd, entry, name, changed, changes);
            const Value& filled = contents.value(name);
            return filled.isDictionary() ? std::optional(filled.toDictionary()) : std::nullopt;
        }
    }
    if (vacated) {
        tell(changes, Change::Kind::fresh, directory, name, fileID);
        return ComVantorel_FerloFileDB::freshRecord(contents, name, fileID);
    }
    // Replaced in place: the record takes the new item's identity at once,
    // so that no later lookup by the old inode (free for a new file where
    // the volume keeps no birth times) finds it, and no folder is read for
    // it again.
    if (isValidFileID(recorded) && isValidFileID(fileID)) {
        ComVantorel_FerloFileDB::giveRecordTo(entry, fileID);
        tell(changes, Change::Kind::given, directory, name, fileID);
    }
    return entry;
}

// The lookup of ComVantorel_FerloFileDB::fileDBEntryForName, telling in
// *absent (when given) whether the name had no entry before.
Dictionary lookUpEntry(Dictionary contents, const std::optional<Dictionary>& fileMap, const QString& directory,
                       const QString& name, bool* changed, const struct statx* itemStat, int directoryFd,
                       bool* absent, ComVantorel_FerloRecordChanges* changes)
{
    // Looked up once for the common case, a record of the item at its name.
    const qsizetype before = contents.count();
    Value& held = contents.findOrInsert(name);
    if (absent)
        *absent = contents.count() != before;
    // The identifier a record holds is the one answered when the item
    // still spells it: one text for the record, the map and the walk.
    const QString recorded = held.isDictionary() ? held.toDictionary().value(Keys::fileID).toString() : QString();

    // The caller's read stands for ours, unless it stopped short of an
    // automount point that ours would mount.
    const bool useStat = itemStat && !(itemStat->stx_attributes & STATX_ATTR_AUTOMOUNT);
    QString fileID;
    if (useStat && !directory.isEmpty())
        fileID = ComVantorel_FerloRuleEngine::fileIDForStat(directory, name, *itemStat, recorded);
    else if (useStat)
        fileID = ComVantorel_FerloRuleEngine::fileIDForStat(name, *itemStat);
    else
        fileID = ComVantorel_FerloRuleEngine::fileIDForPath(pathOf(directory, name));

    if (!held.isDictionary())
        return renamedOrNewEntry(contents, held, fileMap, directory, name, changed, directoryFd, fileID, changes);
    Dictionary entry = held.toDictionary();
    if (recorded != fileID) {
        std::optional<Dictionary> own =
            entryOfAnotherItem(contents, fileMap, directory, name, changed, directoryFd, fileID, recorded, changes);
        if (!own)
            return renamedOrNewEntry(contents, contents.findOrInsert(name), fileMap, directory, name, changed,
                                     directoryFd, fileID, changes);
        entry = *std::move(own);
    } else if (entry.contains(Keys::dateMoved) && isValidFileID(fileID)) {
        // Its own item stands at the name: it did not leave it. (Earlier
        // versions dated a rule's renames by this key, on the renamed
        // item's record: it dates the cycle guard's count now.)
        if (entry.contains(Keys::movedCount) && !entry.contains(Keys::dateFirstMoved))
            entry.setValue(Keys::dateFirstMoved, entry.value(Keys::dateMoved));
        entry.remove(Keys::dateMoved);
        if (changed)
            *changed = true;
    }
    markEntry(entry, fileMap, fileID, name, changed);
    return entry;
}

class DatabaseEntryLookup final : public ComVantorel_FerloFileDBEntryLookup {
public:
    Dictionary fileDBEntryForName(Dictionary contents, const std::optional<Dictionary>& fileMap,
                                  const QString& directory, const QString& name, bool* changed,
                                  const struct statx* itemStat, int directoryFd,
                                  ComVantorel_FerloRecordChanges* changes) const override
    {
        return lookUpEntry(std::move(contents), fileMap, directory, name, changed, itemStat, directoryFd, nullptr,
                           changes);
    }

    Dictionary fileDBEntryNotingAbsence(Dictionary contents, const std::optional<Dictionary>& fileMap,
                                        const QString& directory, const QString& name, bool* changed,
                                        const struct statx* itemStat, int directoryFd, bool* absent,
                                        ComVantorel_FerloRecordChanges* changes) const override
    {
        return lookUpEntry(std::move(contents), fileMap, directory, name, changed, itemStat, directoryFd, absent,
                           changes);
    }
};

} // namespace

QString ComVantorel_FerloFileDB::childPath(const QString& directory, const QString& name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

Dictionary ComVantorel_FerloFileDB::fileDBEntryForName(Dictionary contents, const std::optional<Dictionary>& fileMap,
                                                      const QString& directory, const QString& name, bool* changed,
                                                      const struct statx* itemStat, int directoryFd,
                                                      ComVantorel_FerloRecordChanges* changes)
{
    return lookUpEntry(std::move(contents), fileMap, directory, name, changed, itemStat, directoryFd, nullptr,
                       changes);
}

void ComVantorel_FerloFileDB::installEntryLookup()
{
    static std::once_flag once;
    std::call_once(once, [] { ComVantorel_FerloFileDBEntryLookup::setShared(std::make_shared<DatabaseEntryLookup>()); });
}

bool ComVantorel_FerloFileDB::updateFileMapEntry(const std::optional<Dictionary>& fileMap, const QString& fileID,
                                                 const QString& name)
{
    if (!fileMap)
        return false;
    return pointMapEntryAt(Dictionary(*fileMap).findOrInsert(fileID), name);
}

void ComVantorel_FerloFileDB::markFileMapEntry(const std::optional<Dictionary>& fileMap, const QString& fileID)
{
    if (!fileMap)
        return;
    const Value& entry = fileMap->value(fileID);
    if (entry.isDictionary()) {
        Dictionary mapEntry = entry.toDictionary();
        mapEntry.setMarked(true);
    }
}

bool ComVantorel_FerloFileDB::isMarked(const Dictionary& entry)
{
    return entry.isMarked() || entry.value(Keys::mark).toBool();
}

void ComVantorel_FerloFileDB::unmark(Dictionary& entry)
{
    entry.setMarked(false);
    // Looked for before a removal, which would compare every key of its length.
    for (const auto& item : entry) {
        if (isKey(item.first, Keys::mark)) {
            entry.remove(Keys::mark);
            return;
        }
    }
}

void ComVantorel_FerloFileDB::enumerateFileDBTree(const Dictionary& contents, const QString& rootPath,
                                                  const TreeBlock& block)
{
    struct Item {
        Dictionary contents;
        QString parentPath;
        QString name;
    };
    std::deque<Item> queue;
    for (const QString& name : contents.keys())
        queue.push_back({contents, rootPath, name});
    while (!queue.empty()) {
        Item item = std::move(queue.front());
        queue.pop_front();
        const Value& value = item.contents.value(item.name);
        if (!value.isDictionary())
            continue;
        Dictionary entry = value.toDictionary();
        const QString path = childPath(item.parentPath, item.name);
        if (entry.value(Keys::cover).toBool()) {
            const Dictionary inner = entry.value(Keys::contents).toDictionary();
            for (const QString& name : inner.keys())
                queue.push_back({inner, path, name});
        }
        if (!block(entry, item.contents, path))
            return;
    }
}

Dictionary ComVantorel_FerloFileDB::recordOfItemAt(const QString& path)
{
    const QStringList steps = recordSteps(path);
    if (steps.isEmpty())
        return Dictionary();
    Dictionary contents = contentsTable();
    Dictionary entry;
    QString directory = rootPath_;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const std::optional<struct statx> item = statOf(childPath(directory, steps[i]));
        if (!item)
            return Dictionary();
        bool changed = false;
        entry = lookUpEntry(contents, mapTable_, directory, steps[i], &changed, &*item, -1, nullptr,
                            journalPath_.isEmpty() ? nullptr : this);
        isDirty_ = isDirty_ || changed;
        if (i + 1 == steps.size())
            break;
        contents = folderContents(entry);
        directory = childPath(directory, steps[i]);
    }
    return entry;
}

void ComVantorel_FerloFileDB::learnSignatures(Dictionary& record, const platform::Array& signatures)
{
    if (signatures.isEmpty())
        return;
    platform::Array known = record.value(Keys::ruleSignature).toArray();
    if (!record.value(Keys::ruleSignature).isArray())
        record.setValue(Keys::ruleSignature, known);
    appendMissing(known, signatures);
}

std::optional<Dictionary> ComVantorel_FerloFileDB::contentsHolding(const QStringList& steps, QString* directory)
{
    if (steps.isEmpty())
        return std::nullopt;
    Dictionary contents = contentsTable();
    QString path = rootPath_;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const Value& folder = contents.value(steps[i]);
        if (!folder.isDictionary())
            return std::nullopt;
        Dictionary record = folder.toDictionary();
        contents = folderContents(record);
        path = childPath(path, steps[i]);
    }
    if (directory)
        *directory = path;
    return contents;
}

Dictionary ComVantorel_FerloFileDB::folderContents(Dictionary& folder)
{
    const Value& inner = folder.value(Keys::contents);
    if (inner.isDictionary())
        return inner.toDictionary();
    Dictionary made;
    folder.setValue(Keys::contents, made);
    isDirty_ = true;
    return made;
}

bool ComVantorel_FerloFileDB::moveRecordToItsItem(const QStringList& steps, const QString& itemID)
{
    QString directory;
    std::optional<Dictionary> holding = contentsHolding(steps, &directory);
    if (!holding)
        return false;
    Dictionary& contents = *holding;
    const QString& name = steps.last();
    const Value& held = contents.value(name);
    if (!held.isDictionary())
        return false;
    const Dictionary record = held.toDictionary();
    const QString recorded = record.value(Keys::fileID).toString();
    if (!isValidFileID(recorded) || sameItem(recorded, itemID))
        return false;
    // The original a rewrite kept beside the item at the name (a backup)
    // leaves the name's record there, as the walk does.
    const QString at = otherNameOf(-1, directory, name, recorded);
    if (at.isEmpty() || (isBackupNameOf(at, name) && holdsAnything(-1, directory, name)))
        return false;
    contents.remove(name);
    followDisplaced(contents, mapTable_, directory, -1, record, name, nullptr, nullptr);
    isDirty_ = true;
    return true;
}

bool ComVantorel_FerloFileDB::followRecord(Dictionary& contents, Dictionary record, const QString& to)
{
    const Value& held = contents.value(to);
    if (held.isDictionary() && held.toDictionary().value(Keys::fileID) == record.value(Keys::fileID)) {
        Dictionary own = held.toDictionary();
        learnSignatures(own, record.value(Keys::ruleSignature).toArray());
        return false;
    }
    renameRecord(record);
    contents.setValue(to, record);
    return true;
}

Dictionary ComVantorel_FerloFileDB::freshRecord(Dictionary& contents, const QString& name, const QString& itemID)
{
    Dictionary fresh;
    fresh.setValue(Keys::fileID, itemID);
    const Dictionary before = contents.value(name).toDictionary();
    if (before.contains(Keys::dupeOriginalName))
        fresh.setValue(Keys::dupeOriginalName, before.value(Keys::dupeOriginalName));
    contents.setValue(name, fresh);
    return fresh;
}

void ComVantorel_FerloFileDB::giveRecordTo(Dictionary& entry, const QString& itemID)
{
    // A file saved at the name cannot be told from the old one saved over
    // (an editor's save is a new file renamed over the old): taken for it,
    // a wrong guess leaves a new file short of the actions done on the old
    // one, where the other reading would rename or rewrite a document twice.
    // So the rules done stay done, and a rule cut or failed on the old file
    // goes on with it from where it stopped.
    entry.setValue(Keys::fileID, itemID);
}
