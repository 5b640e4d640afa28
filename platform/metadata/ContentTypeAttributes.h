#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/metadata/FileTypes.h"

#include <QString>
#include <QStringList>

namespace platform {

// The metadata attributes of an item's type (FileTypes, UniformTypes), from
// one look at its name and first bytes: kMDItemContentType (its type
// identifier), kMDItemContentTypeTree (that identifier and all it conforms
// to, nearest first) and kMDItemKind (the kind shown to the user; no value
// when the MIME database has no name for it).
class ContentTypeAttributes {
public:
    static const QStringList& attributes();

    // False with *error when the item cannot be examined.
    static bool read(const QString& path, Dictionary* values, Error* error);
    // The values of a type already told.
    static void store(const FileTypes::TypeFacts& facts, Dictionary* values);
};

} // namespace platform
