#pragma once

#include "model/actions/Action.h"

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QStringList>

#include <functional>

// What the metadata kinds share: list merging, tag names rendered for a file,
// and how a write the platform refused is reported.
class ComVantorel_FerloMetadataWrites {
public:
    using FilePtr = ComVantorel_FerloAction::FilePtr;

    // `current` followed by each element of `wanted` that `current` does not
    // hold (repeats within `wanted` are kept, as they were asked for).
    static QStringList addedTo(const QStringList& current, const QStringList& wanted);
    // The string elements of a list parameter.
    static QStringList strings(const platform::Value& parameter);
    // The tag tokens of a tag parameter.
    static QList<platform::ObjectPtr> tagTokens(const platform::Value& parameter);
    // The tag names of a tag parameter for `file`: a tag token rendered alone
    // (options 0), a string as it is; empty names are dropped.
    static QStringList tagNames(const platform::Array& parameter, const FilePtr& file);

    // Adds `wanted` to `current` (or, with `replace`, makes it the list, writing
    // nothing when it already is) through `write`; a refused write is reported
    // as below. Sets "File Changed" after a write.
    using ListWriter = std::function<bool(const QStringList& list, platform::Error* error)>;
    static bool writeList(const FilePtr& file, const QStringList& current, const QStringList& wanted, bool replace,
                          const ListWriter& write, const char* title, const char* descriptionFormat,
                          platform::Dictionary* runDictionary);

    // A write of `file`'s metadata that the platform refused: the error is
    // stored on the file and reported under `title` ("%@" is the file).
    // Answers false.
    static bool reportRefusedWrite(const FilePtr& file, const platform::Error& error, const char* title,
                                   const char* descriptionFormat, platform::Dictionary* runDictionary);
};
