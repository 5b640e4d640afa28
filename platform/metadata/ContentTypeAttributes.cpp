#include "platform/metadata/ContentTypeAttributes.h"

#include "platform/metadata/FileTypes.h"
#include "platform/metadata/MetadataValues.h"

namespace platform {

const QStringList& ContentTypeAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemContentType"),
        QStringLiteral("kMDItemContentTypeTree"),
        QStringLiteral("kMDItemKind"),
    };
    return names;
}

void ContentTypeAttributes::store(const FileTypes::TypeFacts& facts, Dictionary* values)
{
    values->setValue(QStringLiteral("kMDItemContentType"), facts.identifier);
    values->setValue(QStringLiteral("kMDItemContentTypeTree"), MetadataValues::stringArray(facts.typeTree));
    if (!facts.kind.isEmpty())
        values->setValue(QStringLiteral("kMDItemKind"), facts.kind);
}

bool ContentTypeAttributes::read(const QString& path, Dictionary* values, Error* error)
{
    Error typeError;
    const QString mimeType = FileTypes::mimeTypeForFile(path, &typeError);
    if (mimeType.isEmpty())
        return fail(error, typeError);
    store(FileTypes::factsForMimeType(mimeType), values);
    return true;
}

} // namespace platform
