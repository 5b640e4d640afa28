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

namespace {

void store(const QString& mimeType, Dictionary* values)
{
    const FileTypes::TypeFacts facts = FileTypes::factsForMimeType(mimeType);
    values->setValue(QStringLiteral("kMDItemContentType"), facts.identifier);
    values->setValue(QStringLiteral("kMDItemContentTypeTree"), MetadataValues::stringArray(facts.typeTree));
    if (!facts.kind.isEmpty())
        values->setValue(QStringLiteral("kMDItemKind"), facts.kind);
}

} // namespace

bool ContentTypeAttributes::read(const QString& path, Dictionary* values, Error* error)
{
    Error typeError;
    const QString mimeType = FileTypes::mimeTypeForFile(path, &typeError);
    if (mimeType.isEmpty())
        return fail(error, typeError);
    store(mimeType, values);
    return true;
}

void ContentTypeAttributes::read(const QString& path, quint32 mode, Dictionary* values)
{
    store(FileTypes::mimeTypeForFile(path, mode), values);
}

} // namespace platform
