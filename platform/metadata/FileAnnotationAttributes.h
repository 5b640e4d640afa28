#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

namespace platform {

// The metadata attributes kept in an item's annotations (FileAnnotations):
// kMDItemUserTags (the tags), kMDItemFinderComment, kMDItemWhereFroms (the
// download's address, then the page that linked to it) and kMDItemFSLabel
// (the colour label number, 0 for none). An empty tag list, comment or
// source list is no value.
class FileAnnotationAttributes {
public:
    static const QStringList& attributes();

    // Reads every annotation. One that cannot be read (no permission, a label
    // that is not a number from 0 to 7) is left out and the first such
    // failure reported through *error; the others are still filled in, and
    // the answer is false.
    static bool read(const QString& path, Dictionary* values, Error* error);
};

} // namespace platform
