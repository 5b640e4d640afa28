#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <functional>

class ComVantorel_FerloFileData;

// The "did change" test of conditions: whether an attribute's value differs
// from the value the current rule saw when it last looked at the file.
//
// The value the rule first saw is kept in the rule's value cache of the
// file's record (ComVantorel_FerloFileData::currentValueCache) under the
// attribute's key:
// - nothing stored yet: the current value is stored, the execution context
//   is marked dirty (the file database must be saved) and the answer is NO,
//   so the first look never counts as a change;
// - a stored value equal to the current one: NO;
// - a different one: the current value waits in the record's
//   "UpdatedCachedValues" under the key, until the rule's actions succeed and
//   the per-file evaluation moves it into the cache; the answer is YES.
// Without a current rule (no value cache) nothing can be remembered: NO.
class ComVantorel_FerloValueChange {
public:
    using Equality = std::function<bool(const platform::Value& stored, const platform::Value& current)>;

    ComVantorel_FerloValueChange() = delete;

    // `equal` defaults to platform::Value equality.
    static bool didChange(ComVantorel_FerloFileData& fileData, const QString& key, const platform::Value& current,
                          const Equality& equal = Equality());
};
