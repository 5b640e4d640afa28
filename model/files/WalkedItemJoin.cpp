#include "model/files/WalkedItemJoin.h"

#include "model/files/DescendantWalk.h"
#include "model/files/FileDBEntryLookup.h"
#include "model/files/FolderFacts.h"

using platform::Dictionary;
using platform::Value;
using Keys = ComVantorel_FerloFileData::ContextKeys;
using RecordKeys = ComVantorel_FerloFileData::RecordKeys;

ComVantorel_FerloWalkedItemJoin::ComVantorel_FerloWalkedItemJoin(FileDataPtr root,
                                                                 ComVantorel_FerloFileData::WalkedItemFacts facts)
    : root_(std::move(root)), facts_(facts)
{
}

ComVantorel_FerloWalkedItemJoin::~ComVantorel_FerloWalkedItemJoin() = default;

bool ComVantorel_FerloWalkedItemJoin::start()
{
    started_ = true;
    const QString rootPath = root_->path();
    // The path lookup refuses a folder that is none, and takes any other
    // path than a plainly absolute one through a URL.
    if (facts_.smartFolder || !facts_.pathsResolved || !rootPath.startsWith(QLatin1Char('/'))
        || rootPath.startsWith(QLatin1String("//")) || !root_->isDirectory())
        return false;
    // File data that belongs to no pass yet gets a record and a context of
    // its own, as with the path lookup.
    std::optional<Dictionary> context = root_->executionContext();
    if (!context) {
        context = Dictionary();
        root_->setExecutionContext(context);
    }
    std::optional<Dictionary> record = root_->ferloAttributes();
    if (!record) {
        record = Dictionary();
        root_->setFerloAttributes(record);
    }
    context_ = *context;
    top_ = Folder{QString(), *record, rootPath};
    const Value& map = context_.value(Keys::mapDict);
    if (map.isDictionary())
        fileMap_ = map.toDictionary();
    lookup_ = ComVantorel_FerloFileDBEntryLookup::shared();
    if (root_->folderFacts())
        changes_ = root_->folderFacts()->recordChanges();
    const bool watched = rootPath == context_.value(Keys::watchedDirectory).toString();
    firstLevel_ = root_->subfolderLevel() + (watched ? 0 : 1);
    return true;
}

ComVantorel_FerloWalkedItemJoin::FileDataPtr
ComVantorel_FerloWalkedItemJoin::itemOf(const ComVantorel_FerloDescendantWalk& walk, const QString& path)
{
    if (!started_)
        usable_ = start();
    const int level = walk.level();
    if (!usable_ || !followFolders(level))
        return pathLookup(walk, path);

    Folder& holder = folders_.empty() ? top_ : folders_.back();
    QString name = walk.currentName();
    const Value& held = holder.record.value(RecordKeys::contents);
    const bool hasTable = held.isDictionary();
    Dictionary table = hasTable ? held.toDictionary() : Dictionary();
    bool changed = !hasTable;
    if (!hasTable)
        holder.record.setValue(RecordKeys::contents, table);
    const std::optional<struct statx>& itemStat = walk.fileStatx();
    // New when the table held no entry under the name: the lookup tells,
    // having looked the name up once for both.
    bool isNew = false;
    Dictionary record = lookup_->fileDBEntryNotingAbsence(table, fileMap_, holder.lookupPath, name, &changed,
                                                          itemStat ? &*itemStat : nullptr,
                                                          walk.currentFolderDescriptor(), &isNew, changes_);
    if (changed)
        context_.setValue(Keys::isDirty, true);
    remember(std::move(name), record, level);
    return root_->joinedDescendant(ComVantorel_FerloFileData::JoinedItem{
        path, std::move(record), context_, std::move(table), firstLevel_ + quint64(level) - 1,
        itemStat ? &*itemStat : nullptr, isNew});
}

bool ComVantorel_FerloWalkedItemJoin::followFolders(int level)
{
    if (level < 1)
        return false;
    const std::size_t above = std::size_t(level) - 1;
    if (above > folders_.size()) {
        // Deeper only by entering the folder returned last.
        if (above != folders_.size() + 1 || lastLevel_ != level - 1 || !lastRecord_)
            return false;
        const Folder& holder = folders_.empty() ? top_ : folders_.back();
        folders_.push_back(Folder{lastName_, *lastRecord_, holder.lookupPath + QLatin1Char('/') + lastName_});
    } else {
        folders_.erase(folders_.begin() + qsizetype(above), folders_.end());
    }
    const Dictionary* table = &top_.record;
    for (const Folder& folder : folders_) {
        if (!standsUnder(*table, folder))
            return false;
        table = &folder.record;
    }
    return true;
}

bool ComVantorel_FerloWalkedItemJoin::standsUnder(const Dictionary& parentRecord, const Folder& folder)
{
    const Value& contents = parentRecord.value(RecordKeys::contents);
    if (!contents.isDictionary())
        return false;
    const Dictionary table = contents.toDictionary();
    const Value& held = table.value(folder.name);
    return held.isDictionary() && held.toDictionary().isSameObject(folder.record)
           && !folder.record.contains(RecordKeys::dateMoved);
}

ComVantorel_FerloWalkedItemJoin::FileDataPtr
ComVantorel_FerloWalkedItemJoin::pathLookup(const ComVantorel_FerloDescendantWalk& walk, const QString& path)
{
    const std::optional<struct statx>& itemStat = walk.fileStatx();
    FileDataPtr item = root_->fileDataForWalkedDescendant(path, facts_, itemStat ? &*itemStat : nullptr,
                                                          walk.currentFolderDescriptor());
    remember(walk.currentName(), item->ferloAttributes(), walk.level());
    return item;
}

void ComVantorel_FerloWalkedItemJoin::remember(QString name, std::optional<Dictionary> record, int level)
{
    lastName_ = std::move(name);
    lastRecord_ = std::move(record);
    lastLevel_ = level;
}
