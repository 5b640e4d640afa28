#include "platform/files/FileAnnotations.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/TagList.h"

#include <cerrno>

namespace platform {

namespace {

constexpr auto noFollow = ExtendedAttributes::Symlinks::DoNotFollow;

// The raw value; empty when the item has none or cannot have any.
std::optional<QByteArray> readAttribute(const QString& path, const char* name, Error* error)
{
    return ExtendedAttributes::valueOrEmpty(path, name, error, noFollow);
}

bool writeAttribute(const QString& path, const char* name, const QByteArray& value, Error* error)
{
    if (!value.isEmpty())
        return ExtendedAttributes::setValue(path, name, value, error, noFollow);
    Error removeError;
    if (ExtendedAttributes::remove(path, name, &removeError, noFollow))
        return true;
    if (ExtendedAttributes::isMissing(removeError) || ExtendedAttributes::isUnsupported(removeError))
        return true;
    return fail(error, removeError);
}

std::optional<QString> readText(const QString& path, const char* name, Error* error)
{
    const std::optional<QByteArray> value = readAttribute(path, name, error);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

Error labelError(const QString& path, const QString& problem)
{
    return Error{QStringLiteral("NSPOSIXErrorDomain"), EINVAL,
                 QStringLiteral("The colour label %1 of %2 is not a number from 0 to %3")
                     .arg(problem, path)
                     .arg(FileAnnotations::maxLabel)};
}

} // namespace

std::optional<QStringList> FileAnnotations::tags(const QString& path, Error* error)
{
    const std::optional<QByteArray> value = readAttribute(path, tagsAttribute, error);
    if (!value)
        return std::nullopt;
    return TagList::decode(*value);
}

bool FileAnnotations::setTags(const QString& path, const QStringList& tags, Error* error)
{
    return writeAttribute(path, tagsAttribute, TagList::encode(tags), error);
}

std::optional<QString> FileAnnotations::comment(const QString& path, Error* error)
{
    return readText(path, commentAttribute, error);
}

bool FileAnnotations::setComment(const QString& path, const QString& comment, Error* error)
{
    return writeAttribute(path, commentAttribute, comment.toUtf8(), error);
}

std::optional<QString> FileAnnotations::originUrl(const QString& path, Error* error)
{
    return readText(path, originUrlAttribute, error);
}

bool FileAnnotations::setOriginUrl(const QString& path, const QString& url, Error* error)
{
    return writeAttribute(path, originUrlAttribute, url.toUtf8(), error);
}

std::optional<QString> FileAnnotations::referrerUrl(const QString& path, Error* error)
{
    return readText(path, referrerUrlAttribute, error);
}

bool FileAnnotations::setReferrerUrl(const QString& path, const QString& url, Error* error)
{
    return writeAttribute(path, referrerUrlAttribute, url.toUtf8(), error);
}

std::optional<int> FileAnnotations::label(const QString& path, Error* error)
{
    const std::optional<QByteArray> value = readAttribute(path, labelAttribute, error);
    if (!value)
        return std::nullopt;
    if (value->isEmpty())
        return 0;
    bool ok = false;
    const int label = value->toInt(&ok);
    if (!ok || label < 0 || label > maxLabel) {
        fail(error, labelError(path, QString::fromUtf8(value->left(32))));
        return std::nullopt;
    }
    return label;
}

bool FileAnnotations::setLabel(const QString& path, int label, Error* error)
{
    if (label < 0 || label > maxLabel)
        return fail(error, labelError(path, QString::number(label)));
    return writeAttribute(path, labelAttribute, label == 0 ? QByteArray() : QByteArray::number(label), error);
}

} // namespace platform
