#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace platform {

// Names that are free in a folder, derived from a wanted name: the name
// itself when free, else "report 2.txt", "report 3.txt", ... (the number goes
// before the extension; without one it ends the name: "Photos 2"). An
// extension is what follows the last full stop when something precedes that
// stop and it holds no space, so ".profile" and "v 1.5 final" have none.
// Candidates longer than a file name may be (255 bytes) are shortened before
// the number. A name counts as used when any directory entry has it, a
// dangling link included.
//
// A free name can be taken by someone else before the caller uses it; the
// moves and copies that follow never replace an item, so the worst case is a
// failed operation, never a lost file. createDirectory() has no such gap.
class UniqueName {
public:
    static constexpr int maxNumber = 10000;

    // The free name (not path) for `baseName` in `directory`, or an empty
    // string and *error when none was found.
    static QString inDirectory(const QString& directory, const QString& baseName, Error* error);

    // Creates a new folder under the first free name, and answers its path.
    static QString createDirectory(const QString& directory, const QString& baseName, Error* error,
                                   unsigned mode = 0777);

    // The name tried for `number`: 1 is `baseName` itself, 2 "stem 2.ext", ...
    static QString candidate(const QString& baseName, int number);
};

} // namespace platform
