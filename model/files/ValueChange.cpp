#include "model/files/ValueChange.h"

#include "model/files/FileData.h"

using platform::Dictionary;
using platform::Value;

bool ComVantorel_FerloValueChange::didChange(ComVantorel_FerloFileData& fileData, const QString& key,
                                             const Value& current, const Equality& equal)
{
    std::optional<Dictionary> cache = fileData.currentValueCache();
    if (!cache)
        return false;
    if (!cache->contains(key)) {
        cache->setValue(key, current);
        if (std::optional<Dictionary> context = fileData.executionContext())
            context->setValue(ComVantorel_FerloFileData::ContextKeys::isDirty, true);
        return false;
    }
    const Value& stored = cache->value(key);
    if (equal ? equal(stored, current) : stored.isEqual(current))
        return false;
    std::optional<Dictionary> record = fileData.ferloAttributes();
    if (!record)
        return true;
    const QString& updatedKey = ComVantorel_FerloFileData::RecordKeys::updatedCachedValues;
    Dictionary updated = record->value(updatedKey).toDictionary();
    if (!record->value(updatedKey).isDictionary())
        record->setValue(updatedKey, updated);
    updated.setValue(key, current);
    return true;
}
