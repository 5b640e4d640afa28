#pragma once

#include "platform/core/Value.h"

#include <memory>
#include <optional>

class ComVantorel_FerloFileData;

// The execution context of a file while a compound tests its sub-files,
// parent or siblings: a copy of the pass's context, with "Date Last
// Matched" set to the file's own match date (so the items answer it for
// dateMatched), made the file's context for the time of the scope.
//
// When the scope ends, also when an exception leaves the evaluation, the
// pass's context is the file's context again and takes back what the scan
// did to the copy that must outlive it: "Is Dirty" (records of the file
// database were changed, so the database must be written) and "Max Subdir
// Level" (the deepest level the enumerator reached), the larger of the two.
// Everything else the copy shares with the pass's context by reference
// (the file map, the caches).
class ComVantorel_FerloTargetContextScope {
public:
    explicit ComVantorel_FerloTargetContextScope(const std::shared_ptr<ComVantorel_FerloFileData>& file);
    ~ComVantorel_FerloTargetContextScope();
    ComVantorel_FerloTargetContextScope(const ComVantorel_FerloTargetContextScope&) = delete;
    ComVantorel_FerloTargetContextScope& operator=(const ComVantorel_FerloTargetContextScope&) = delete;

    // The copy the file carries during the scope.
    const platform::Dictionary& context() const { return copy_; }
    // The pass's "Scan Invisibles": hidden items are tested too.
    bool scanInvisibles() const { return scanInvisibles_; }

private:
    std::shared_ptr<ComVantorel_FerloFileData> file_;
    std::optional<platform::Dictionary> saved_;
    platform::Dictionary copy_;
    bool scanInvisibles_ = false;
};
