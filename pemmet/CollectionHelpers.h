#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <functional>

using PemmetValuePredicate = std::function<bool(const platform::Value&)>;

// The index of the first element that `predicate` accepts, or -1.
qsizetype pemmetIndexOfObjectPassingTest(const platform::Array& array, const PemmetValuePredicate& predicate);
// A new array of the elements that `predicate` accepts, in order.
platform::Array pemmetFilteredArray(const platform::Array& array, const PemmetValuePredicate& predicate);

// A copy that shares nothing with `value`: collections and objects are
// copied all the way down (each object by its deepCopy()).
platform::Value pemmetDeepCopy(const platform::Value& value);

// Appends to `target` what `source` holds: the elements of an array, a
// single other value itself, nothing for null. Answers `target`.
platform::Array& pemmetExtractObjects(platform::Array& target, const platform::Value& source);

// Removes `key`; answers whether it was there.
bool pemmetRemoveObjectForKey(platform::Dictionary& dictionary, const QString& key);

// A dictionary made from an array of dictionaries: each entry's value under
// `keyKey` (as a string) maps to its value under `valueKey`. Entries that are
// not dictionaries or have no key are passed over; an entry without a value
// maps to null when `acceptNull`, and is passed over otherwise. A later entry
// with the same key replaces an earlier one.
platform::Dictionary pemmetDictionaryWithEntriesExtractedFromArray(const platform::Array& array, const QString& keyKey,
                                                                   const QString& valueKey, bool acceptNull);
