#include "platform/metadata/FileAnnotationAttributes.h"

#include "platform/files/ExtendedAttributes.h"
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
    // One listing tells which annotations the item has (most have none); one
    // that is not listed is not read. When the listing fails, every read is
    // tried and reports its own failure.
    const std::optional<QList<QByteArray>> listed
        = ExtendedAttributes::names(path, nullptr, ExtendedAttributes::Symlinks::DoNotFollow);
    const auto has = [&listed](const char* name) { return !listed || listed->contains(QByteArray(name)); };

    FirstError errors;
    if (has(FileAnnotations::tagsAttribute)) {
        if (const auto tags = errors.keep(FileAnnotations::tags(path, errors.slot())); tags && !tags->isEmpty())
            values->setValue(QStringLiteral("kMDItemUserTags"), MetadataValues::stringArray(*tags));
    }
    if (has(FileAnnotations::commentAttribute)) {
        if (const auto comment = errors.keep(FileAnnotations::comment(path, errors.slot()));
            comment && !comment->isEmpty())
            values->setValue(QStringLiteral("kMDItemFinderComment"), *comment);
    }

    QStringList sources;
    if (has(FileAnnotations::originUrlAttribute)) {
        if (const auto url = errors.keep(FileAnnotations::originUrl(path, errors.slot())); url && !url->isEmpty())
            sources.append(*url);
    }
    if (has(FileAnnotations::referrerUrlAttribute)) {
        if (const auto url = errors.keep(FileAnnotations::referrerUrl(path, errors.slot())); url && !url->isEmpty())
            sources.append(*url);
    }
    if (!sources.isEmpty())
        values->setValue(QStringLiteral("kMDItemWhereFroms"), MetadataValues::stringArray(sources));

    // An item without a label has label 0.
    if (!has(FileAnnotations::labelAttribute))
        values->setValue(QStringLiteral("kMDItemFSLabel"), 0);
    else if (const auto label = errors.keep(FileAnnotations::label(path, errors.slot())))
        values->setValue(QStringLiteral("kMDItemFSLabel"), *label);
    return errors.report(error);
}

} // namespace platform
