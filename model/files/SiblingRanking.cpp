#include "model/files/SiblingRanking.h"

#include "model/files/ChildFileDataEnumerator.h"
#include "model/files/FileData.h"
#include "model/files/RankPredicate.h"
#include "model/files/ValueWrapper.h"
#include "pemmet/CollectionHelpers.h"

#include <algorithm>
#include <vector>

using Keys = ComVantorel_FerloFileData::ContextKeys;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

// The dictionary held under `key`, made and stored there when missing.
Dictionary childDictionary(Dictionary parent, const QString& key)
{
    const Value& existing = parent.value(key);
    if (existing.isDictionary())
        return existing.toDictionary();
    Dictionary made;
    parent.setValue(key, made);
    return made;
}

std::shared_ptr<ComVantorel_FerloRankPredicate> currentPredicate(const Dictionary& context)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloRankPredicate>(
        context.value(Keys::currentPredicate).toObject());
}

// Token name -> the value the current file captured; tokens without one are left out.
Dictionary capturedTokenValues(const ComVantorel_FerloRankPredicate& predicate)
{
    Array entries;
    for (const std::shared_ptr<ComVantorel_FerloRankToken>& token : predicate.ferloCustomMatchTokens()) {
        if (token)
            entries.append(Dictionary{{QStringLiteral("name"), token->name()},
                                      {QStringLiteral("objectValue"), token->objectValue()}});
    }
    return pemmetDictionaryWithEntriesExtractedFromArray(entries, QStringLiteral("name"),
                                                         QStringLiteral("objectValue"), false);
}

template <typename T>
int threeWay(const T& left, const T& right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

int kindOrder(const Value& value)
{
    return value.isNumber() ? int(Value::Type::Integer) : int(value.type());
}

} // namespace

Array ComVantorel_FerloSiblingRanking::siblingsSortedByKey(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                           const QString& key)
{
    // Without a pass there is nothing to keep the list in; it is ranked afresh.
    const Dictionary context = file->executionContext().value_or(Dictionary());
    const Dictionary folderCache = childDictionary(childDictionary(context, Keys::sortedValuesCaches),
                                                   file->directoryPath());

    std::shared_ptr<ComVantorel_FerloRankPredicate> filter;
    Dictionary tokenValues;
    if (std::shared_ptr<ComVantorel_FerloRankPredicate> predicate = currentPredicate(context)) {
        predicate->ferloPrecache();
        filter = predicate->ferloRankFilterPredicate();
        tokenValues = capturedTokenValues(*predicate);
    }
    const QString listKey = cacheKey(key, filter.get(), tokenValues);
    const Value& cached = folderCache.value(listKey);
    if (cached.isArray())
        return cached.toArray();

    Array ranked = rankSiblings(file, context, key, filter, tokenValues);
    Dictionary(folderCache).setValue(listKey, ranked);
    return ranked;
}

Array ComVantorel_FerloSiblingRanking::rankSiblings(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                    const Dictionary& context, const QString& key,
                                                    const std::shared_ptr<ComVantorel_FerloRankPredicate>& filter,
                                                    const Dictionary& tokenValues)
{
    // The filter is evaluated on a copy whose tokens take the current file's
    // captured values, so that the condition itself keeps its state.
    std::shared_ptr<ComVantorel_FerloRankPredicate> filterCopy = filter ? filter->pemmetDeepCopy() : nullptr;
    const ComVantorel_FerloRankTokenList sourceTokens =
        filterCopy ? filterCopy->ferloNewSourceTokens() : ComVantorel_FerloRankTokenList();

    // Hidden siblings are left out by the walk itself, so that they get no
    // records in the folder's database either.
    const ComVantorel_FerloHiddenItems hidden = context.value(Keys::scanInvisibles).toBool()
        ? ComVantorel_FerloHiddenItems::included
        : ComVantorel_FerloHiddenItems::leftOut;
    std::vector<Dictionary> entries;
    std::shared_ptr<ComVantorel_FerloChildFileDataEnumerator> enumerator =
        file->enclosingFolderSharingContext(context)->enumeratorForDescendants(hidden);
    while (enumerator) {
        std::shared_ptr<ComVantorel_FerloFileData> sibling = enumerator->nextObject();
        if (!sibling)
            break;
        // Only the folder's direct children take part.
        enumerator->skipDescendants();
        if (filterCopy) {
            filterCopy->ferloReset();
            filterCopy->ferloResetMatchState();
            for (const std::shared_ptr<ComVantorel_FerloRankToken>& token : sourceTokens) {
                token->resetMatchState();
                token->setObjectValue(tokenValues.value(token->name()));
            }
            if (!filterCopy->ferloEvaluateWithObject(sibling))
                continue;
        }
        entries.push_back(Dictionary{{urlKey, sibling->URL().toString()},
                                     {valueKey, ComVantorel_FerloValueWrapper::unwrapped(sibling->valueForKey(key))}});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Dictionary& left, const Dictionary& right) {
        return compareValues(left.value(valueKey), right.value(valueKey)) > 0;
    });
    Array ranked;
    for (Dictionary& entry : entries)
        ranked.append(std::move(entry));
    return ranked;
}

void ComVantorel_FerloSiblingRanking::getRank(const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64* rank,
                                              quint64* count, const QString& key, quint64 notFound)
{
    const Array ranked = siblingsSortedByKey(file, key);
    if (count)
        *count = quint64(ranked.count());
    if (rank) {
        const qsizetype index = rankOfURL(ranked, file->URL().toString());
        *rank = index < 0 ? notFound : quint64(index);
    }
}

QString ComVantorel_FerloSiblingRanking::cacheKey(const QString& key, const ComVantorel_FerloRankPredicate* filter,
                                                  const Dictionary& tokenValues)
{
    if (!filter)
        return key;
    QString text = QStringLiteral("%1:<<<%2>>>").arg(key, filter->predicateFormat());
    if (!tokenValues.isEmpty())
        text += QLatin1Char(':') + Value(tokenValues).description();
    return text;
}

int ComVantorel_FerloSiblingRanking::compareValues(const Value& leftValue, const Value& rightValue)
{
    const Value left = ComVantorel_FerloValueWrapper::unwrapped(leftValue);
    const Value right = ComVantorel_FerloValueWrapper::unwrapped(rightValue);
    if (left.isNumber() && right.isNumber()) {
        if (left.isReal() || right.isReal())
            return threeWay(left.toReal(), right.toReal());
        return threeWay(left.toInteger(), right.toInteger());
    }
    if (left.isDate() && right.isDate())
        return threeWay(left.toDate(), right.toDate());
    if (left.isString() && right.isString())
        return threeWay(QString::compare(left.toString(), right.toString(), Qt::CaseSensitive), 0);
    return threeWay(kindOrder(left), kindOrder(right));
}

qsizetype ComVantorel_FerloSiblingRanking::rankOfURL(const Array& ranked, const QString& url)
{
    qsizetype index = 0;
    while (index < ranked.count() && ranked.at(index).toDictionary().value(urlKey).toString() != url)
        ++index;
    if (index == ranked.count())
        return -1;
    const Value own = ranked.at(index).toDictionary().value(valueKey);
    while (index > 0 && compareValues(ranked.at(index - 1).toDictionary().value(valueKey), own) == 0)
        --index;
    return index;
}
