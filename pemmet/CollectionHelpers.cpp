#include "pemmet/CollectionHelpers.h"

qsizetype pemmetIndexOfObjectPassingTest(const platform::Array& array, const PemmetValuePredicate& predicate)
{
    for (qsizetype i = 0; i < array.count(); ++i)
        if (predicate(array.at(i)))
            return i;
    return -1;
}

platform::Array pemmetFilteredArray(const platform::Array& array, const PemmetValuePredicate& predicate)
{
    platform::Array result;
    for (const platform::Value& v : array)
        if (predicate(v))
            result.append(v);
    return result;
}

platform::Value pemmetDeepCopy(const platform::Value& value) { return value.deepCopy(); }

platform::Array& pemmetExtractObjects(platform::Array& target, const platform::Value& source)
{
    if (source.isArray()) {
        // A copy of the list first: `source` may be `target` itself.
        for (const platform::Value& v : source.toArray().copy())
            target.append(v);
    } else if (!source.isNull()) {
        target.append(source);
    }
    return target;
}

bool pemmetRemoveObjectForKey(platform::Dictionary& dictionary, const QString& key)
{
    if (!dictionary.contains(key))
        return false;
    dictionary.remove(key);
    return true;
}

platform::Dictionary pemmetDictionaryWithEntriesExtractedFromArray(const platform::Array& array, const QString& keyKey,
                                                                   const QString& valueKey, bool acceptNull)
{
    platform::Dictionary result;
    for (const platform::Value& entry : array) {
        if (!entry.isDictionary())
            continue;
        const platform::Dictionary d = entry.toDictionary();
        const platform::Value key = d.value(keyKey);
        const platform::Value value = d.value(valueKey);
        if (key.isNull() || (value.isNull() && !acceptNull))
            continue;
        result.setValue(key.isString() ? key.toString() : key.description(), value);
    }
    return result;
}
