#include "platform/metadata/FileAnnotationAttributes.h"

#include "platform/files/FileAnnotations.h"
#include "platform/metadata/MetadataValues.h"

#include <optional>

namespace platform {

namespace {

// Keeps the first failure of several independent reads.
class FirstError {
public:
    Error* slot() { return failed_ ? &ignored_ : &first_; }
    template <typename T>
    std::optional<T> keep(std::optional<T> value)
    {
        if (!value)
            failed_ = true;
        return value;
    }
    bool report(Error* error) const { return failed_ ? fail(error, first_) : true; }

private:
    Error first_;
    Error ignored_;
    bool failed_ = false;
};

} // namespace

const QStringList& FileAnnotationAttributes::attributes()
{
    static const QStringList names = {
        QStringLiteral("kMDItemUserTags"),
        QStringLiteral("kMDItemFinderComment"),
        QStringLiteral("kMDItemWhereFroms"),
        QStringLiteral("kMDItemFSLabel"),
    };
    return names;
}

bool FileAnnotationAttributes::read(const QString& path, Dictionary* values, Error* error)
{
    FirstError errors;
    if (const auto tags = errors.keep(FileAnnotations::tags(path, errors.slot())); tags && !tags->isEmpty())
        values->setValue(QStringLiteral("kMDItemUserTags"), MetadataValues::stringArray(*tags));
    if (const auto comment = errors.keep(FileAnnotations::comment(path, errors.slot())); comment && !comment->isEmpty())
        values->setValue(QStringLiteral("kMDItemFinderComment"), *comment);

    QStringList sources;
    for (const auto& url : {errors.keep(FileAnnotations::originUrl(path, errors.slot())),
                            errors.keep(FileAnnotations::referrerUrl(path, errors.slot()))}) {
        if (url && !url->isEmpty())
            sources.append(*url);
    }
    if (!sources.isEmpty())
        values->setValue(QStringLiteral("kMDItemWhereFroms"), MetadataValues::stringArray(sources));

    if (const auto label = errors.keep(FileAnnotations::label(path, errors.slot())))
        values->setValue(QStringLiteral("kMDItemFSLabel"), *label);
    return errors.report(error);
}

} // namespace platform
