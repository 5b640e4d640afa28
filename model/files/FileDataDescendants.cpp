// The descendant operations of the file data: the enumerator of a folder's
// descendants, the lookup that joins a descendant to its record, and the
// sibling ranking (ComVantorel_FerloSiblingRanking).

#include "model/files/FileData.h"

#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/FileDBEntryLookup.h"
#include "model/files/FolderFacts.h"
#include "model/files/SiblingRanking.h"
#include "pemmet/Logging.h"
#include "platform/core/FerloException.h"

#include <QStringList>
#include <QVarLengthArray>

using platform::Dictionary;
using platform::Value;

namespace {

const QString internalInconsistency = QStringLiteral("NSInternalInconsistencyException");

// The names on the way down to an item; kept inline, as most items lie a
// step or two below the folder walked.
using Steps = QVarLengthArray<QString, 4>;

// The names from `base` down to `path`; none when `path` does not lie below `base`.
std::optional<Steps> stepsBelow(const QString& base, const QString& path)
{
    // Asked for each item of a walk: no string is made to compare.
    const qsizetype prefixSize = base.endsWith(QLatin1Char('/')) ? base.size() : base.size() + 1;
    if (path.size() < prefixSize || !path.startsWith(base) || path.at(prefixSize - 1) != QLatin1Char('/'))
        return std::nullopt;
    const QStringView rest = QStringView(path).mid(prefixSize);
    // Most items lie right in the folder.
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('/'))) {
        if (rest == QLatin1String(".") || rest == QLatin1String(".."))
            return std::nullopt;
        return Steps{rest.toString()};
    }
    const QStringList steps = rest.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        if (step == QLatin1String(".") || step == QLatin1String(".."))
            return std::nullopt;
    }
    if (steps.isEmpty())
        return std::nullopt;
    return Steps(steps.cbegin(), steps.cend());
}

std::optional<Dictionary> dictionaryAt(const Dictionary& dictionary, const QString& key)
{
    const Value& value = dictionary.value(key);
    return value.isDictionary() ? std::optional<Dictionary>(value.toDictionary()) : std::nullopt;
}

} // namespace

std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
ComVantorel_FerloFileData::enumeratorForDescendants(ComVantorel_FerloHiddenItems hidden)
{
    return enumeratorForDescendantsWithErrorHandler(nullptr, hidden);
}

std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator>
ComVantorel_FerloFileData::enumeratorForDescendantsWithErrorHandler(DescendantErrorHandler handler,
                                                                    ComVantorel_FerloHiddenItems hidden)
{
    return ComVantorel_FerloChildFileDataEnumerator::initWithFileData(self(), std::move(handler), hidden);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::fileDataForDescendantAtURL(const QUrl& url,
                                                                                             const struct statx* itemStat,
                                                                                             int directoryFd)
{
    return fileDataForDescendantAtPath(url.toLocalFile(), itemStat, directoryFd);
}

ComVantorel_FerloFileData::ComVantorel_FerloFileData(Passkey, JoinedItem&& item, FolderFactsPtr facts)
    : folderFacts_(std::move(facts)),
      path_(std::move(item.path)),
      originalPath_(path_),
      ferloAttributes_(std::move(item.record)),
      context_(std::move(item.context)),
      parentContentsDB_(std::move(item.parentContents)),
      subfolderLevel_(item.subfolderLevel)
{
    // No other thread knows the object yet: no lock.
    if (item.itemStat)
        attributes_ = attributesOf(*item.itemStat);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileData::joinedDescendant(JoinedItem&& item) const
{
    const bool isNew = item.isNew;
    auto descendant = std::make_shared<ComVantorel_FerloFileData>(Passkey{}, std::move(item), folderFacts_);
    if (isNew)
        descendant->fixDateAddedOnArrival();
    return descendant;
}

void ComVantorel_FerloFileData::fixDateAddedOnArrival()
{
    // A failure leaves the date to be read later; the item is offered all the same.
    try {
        fixedDateAdded();
    } catch (const platform::FerloException& exception) {
        PemmetLog(QStringLiteral("DEBUG: Could not read the date added of %1: %2").arg(path(), exception.reason()));
    }
}

ComVantorel_FerloFileData::WalkedItemFacts ComVantorel_FerloFileData::walkedItemFacts()
{
    WalkedItemFacts facts;
    facts.smartFolder = isSmartFolder();
    if (facts.smartFolder)
        return facts;
    // An item right inside stands for all: below the folder's own path a
    // walk only ever adds folders it opened without following a link.
    const QString ownPath = path();
    const QString probe = ownPath + (ownPath.endsWith(QLatin1Char('/')) ? QStringLiteral("item") : QStringLiteral("/item"));
    const QString resolved = folderFacts_ ? folderFacts_->resolvingParentLinks(probe)
                                          : ComVantorel_FerloFolderFacts::resolvingParentLinksUncached(probe);
    facts.pathsResolved = resolved == probe;
    return facts;
}

std::shared_ptr<ComVantorel_FerloFileData>
ComVantorel_FerloFileData::fileDataForDescendantAtPath(const QString& localPath, const struct statx* itemStat,
                                                       int directoryFd)
{
    return fileDataForWalkedDescendant(localPath, WalkedItemFacts{isSmartFolder(), false}, itemStat, directoryFd);
}

std::shared_ptr<ComVantorel_FerloFileData>
ComVantorel_FerloFileData::fileDataForWalkedDescendant(const QString& localPath, const WalkedItemFacts& facts,
                                                       const struct statx* itemStat, int directoryFd)
{
    const bool smartFolder = facts.smartFolder;
    if (!smartFolder && !isDirectory())
        throw platform::FerloException(internalInconsistency,
                                       QStringLiteral("File data is not a directory or smart folder."));
    const QString ownPath = path();
    const QString itemPath = localPathOf(localPath);
    // A saved search keys each result by its full path in its own table.
    const std::optional<Steps> steps = smartFolder ? std::optional<Steps>(Steps{itemPath}) : stepsBelow(ownPath, itemPath);
    if (!steps || itemPath.isEmpty())
        throw platform::FerloException(internalInconsistency,
                                       QStringLiteral("%1 does not lie inside %2.").arg(itemPath, ownPath));

    // File data that belongs to no pass yet gets a record and a context of its
    // own, so that its descendants share them from now on.
    // (Each is read once: a walk asks this for every item.)
    std::optional<Dictionary> givenContext = executionContext();
    if (!givenContext) {
        givenContext = Dictionary();
        setExecutionContext(givenContext);
    }
    std::optional<Dictionary> givenRecord = ferloAttributes();
    if (!givenRecord) {
        givenRecord = Dictionary();
        setFerloAttributes(givenRecord);
    }
    Dictionary context = *givenContext;
    Dictionary record = *givenRecord;

    const std::optional<Dictionary> fileMap = dictionaryAt(context, ContextKeys::mapDict);
    const auto lookup = ComVantorel_FerloFileDBEntryLookup::shared();
    std::optional<Dictionary> table = dictionaryAt(record, RecordKeys::contents);
    std::optional<Dictionary> parentTable;
    bool changed = context.value(ContextKeys::isDirty).toBool();
    bool isNew = false;
    QString basePath = smartFolder ? QString(QLatin1String("")) : ownPath;
    quint64 level = subfolderLevel() + (ownPath == context.value(ContextKeys::watchedDirectory).toString() ? 0 : 1);

    for (const QString& name : *steps) {
        if (!table) {
            table = Dictionary();
            record.setValue(RecordKeys::contents, *table);
            changed = true;
            isNew = true;
        } else if (!isNew) {
            isNew = !table->contains(name);
        }
        const bool item = &name == &steps->back();
        record = lookup->fileDBEntryForName(*table, fileMap, basePath, name, &changed, item ? itemStat : nullptr,
                                            item ? directoryFd : -1,
                                            folderFacts_ ? folderFacts_->recordChanges() : nullptr);
        parentTable = table;
        ++level;
        if (item)
            break;
        table = dictionaryAt(record, RecordKeys::contents);
        basePath += QLatin1Char('/');
        basePath += name;
    }
    if (changed)
        context.setValue(ContextKeys::isDirty, true);

    if (facts.pathsResolved)
        return joinedDescendant(JoinedItem{itemPath, std::move(record), std::move(context), std::move(parentTable),
                                           level - 1, itemStat, isNew});
    // A path with links left to resolve is resolved (and remembered as
    // given) as any file data's.
    std::shared_ptr<ComVantorel_FerloFileData> descendant = fileDataWithPath(itemPath, folderFacts_);
    if (itemStat)
        descendant->_adoptPosixAttributes(*itemStat);
    descendant->setFerloAttributes(record);
    descendant->setExecutionContext(context);
    descendant->setParentContentsDB(parentTable);
    descendant->setSubfolderLevel(level - 1);
    if (isNew)
        descendant->fixDateAddedOnArrival();
    return descendant;
}

platform::Array ComVantorel_FerloFileData::siblingsSortedByKey(const QString& key)
{
    return ComVantorel_FerloSiblingRanking::siblingsSortedByKey(self(), key);
}

void ComVantorel_FerloFileData::getRank(quint64* rank, quint64* count, const QString& key)
{
    ComVantorel_FerloSiblingRanking::getRank(self(), rank, count, key, notFound);
}

std::shared_ptr<ComVantorel_FerloFileData>
ComVantorel_FerloFileData::enclosingFolderSharingContext(const platform::Dictionary& context) const
{
    std::shared_ptr<ComVantorel_FerloFileData> folder = fileDataWithPath(directoryPath(), folderFacts_);
    if (std::optional<platform::Dictionary> parentTable = parentContentsDB())
        folder->setFerloAttributes(platform::Dictionary{{RecordKeys::contents, *parentTable}});
    folder->setExecutionContext(context);
    // The siblings lie at the item's own depth.
    if (subfolderLevel() > 0)
        folder->setSubfolderLevel(subfolderLevel() - 1);
    return folder;
}
