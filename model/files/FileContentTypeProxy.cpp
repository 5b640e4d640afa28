#include "model/files/FileContentTypeProxy.h"

#include "model/files/Array.h"
#include "model/files/FileData.h"
#include "model/files/String.h"
#include "model/files/ValueWrapper.h"
#include "platform/core/FerloException.h"
#include "platform/metadata/UniformTypes.h"

using platform::Value;

namespace {

const QString folderType = QStringLiteral("public.folder");
const QString aliasType = QStringLiteral("com.apple.alias-file");
const QString archiveType = QStringLiteral("public.archive");
const QString contentType = QStringLiteral("public.content");

} // namespace

ComVantorel_FerloFileContentTypeProxy::ComVantorel_FerloFileContentTypeProxy(
    const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
    : fileData_(fileData)
{
}

std::shared_ptr<ComVantorel_FerloFileContentTypeProxy>
ComVantorel_FerloFileContentTypeProxy::initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData)
{
    return std::make_shared<ComVantorel_FerloFileContentTypeProxy>(fileData);
}

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloFileContentTypeProxy::fileData() const
{
    return fileData_.lock();
}

bool ComVantorel_FerloFileContentTypeProxy::isType(const Value& argument) const
{
    const Value plain = ComVantorel_FerloValueWrapper::unwrapped(argument);
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!plain.isString() || !file)
        return false;
    const QString type = plain.toString();
    if (type.startsWith(kindPrefix))
        return file->kind()->stringValue() == type.mid(kindPrefix.size());
    try {
        const QStringList types = file->contentTypes()->strings();
        if (!types.isEmpty())
            return isTypeIn(types, type);
        return conformingTypeTest(*file, type);
    } catch (const platform::FerloException&) {
        if (type == folderType)
            return file->isFolder();
        if (type == aliasType)
            return file->isAlias();
        throw;
    }
}

bool ComVantorel_FerloFileContentTypeProxy::isTypeIn(const QStringList& contentTypes, const QString& type)
{
    if (!contentTypes.contains(type))
        return false;
    return type != archiveType || !contentTypes.contains(contentType);
}

bool ComVantorel_FerloFileContentTypeProxy::conformingTypeTest(ComVantorel_FerloFileData& file,
                                                               const QString& type) const
{
    if (platform::UniformTypes::conformsTo(file.contentType()->stringValue(), type))
        return true;
    if (const QString spotlight = file.spotlightContentType()->stringValue();
        !spotlight.isEmpty() && platform::UniformTypes::conformsTo(spotlight, type))
        return true;
    if (type == folderType)
        return file.isFolder();
    if (type == aliasType)
        return file.isAlias();
    return false;
}

bool ComVantorel_FerloFileContentTypeProxy::ferloIsEmpty(const Value& ignored) const
{
    Q_UNUSED(ignored);
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    if (!file)
        return true;
    try {
        return file->contentTypes()->ferloIsEmpty();
    } catch (const platform::FerloException&) {
        return true;
    }
}

QString ComVantorel_FerloFileContentTypeProxy::ferloDisplayValue() const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return file ? file->kindCategoryString()->stringValue() : QString();
}

QString ComVantorel_FerloFileContentTypeProxy::description() const
{
    const std::shared_ptr<ComVantorel_FerloFileData> file = fileData();
    return QStringLiteral("<%1 %2>").arg(className(), file ? file->path() : QString());
}

platform::ObjectPtr ComVantorel_FerloFileContentTypeProxy::copy() const
{
    return std::const_pointer_cast<platform::Object>(shared_from_this());
}
