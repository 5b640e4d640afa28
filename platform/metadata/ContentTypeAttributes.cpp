#include "platform/metadata/ContentTypeAttributes.h"

#include "platform/metadata/FileTypes.h"
#include "platform/metadata/MetadataValues.h"
#include "platform/metadata/UniformTypes.h"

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

bool ContentTypeAttributes::read(const QString& path, Dictionary* values, Error* error)
{
    Error typeError;
    const QString mimeType = FileTypes::mimeTypeForFile(path, &typeError);
    if (mimeType.isEmpty())
        return fail(error, typeError);
    values->setValue(QStringLiteral("kMDItemContentType"), UniformTypes::identifierForMimeType(mimeType));
    values->setValue(QStringLiteral("kMDItemContentTypeTree"),
                     MetadataValues::stringArray(UniformTypes::typeTreeForMimeType(mimeType)));
    if (const QString kind = FileTypes::kindForMimeType(mimeType); !kind.isEmpty())
        values->setValue(QStringLiteral("kMDItemKind"), kind);
    return true;
}

} // namespace platform
