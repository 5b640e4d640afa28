#include "platform/metadata/MetadataReader.h"

#include "platform/metadata/AudioAttributes.h"
#include "platform/metadata/ContentFile.h"
#include "platform/metadata/ContentTypeAttributes.h"
#include "platform/metadata/FileAnnotationAttributes.h"
#include "platform/metadata/FileStatusAttributes.h"
#include "platform/metadata/ImageAttributes.h"
#include "platform/metadata/PdfAttributes.h"

#include <QHash>

#include <algorithm>

namespace platform {

namespace {

QStringList contentAttributes()
{
    QStringList names = PdfAttributes::attributes() + ImageAttributes::attributes() + AudioAttributes::attributes();
    names.removeDuplicates();
    return names;
}

} // namespace

MetadataReader::MetadataReader(QString path) : MetadataReader(std::move(path), Limits{})
{
}

MetadataReader::MetadataReader(QString path, Limits limits) : path_(std::move(path)), limits_(limits)
{
}

const std::unordered_map<QString, unsigned, ShortStringHash>& MetadataReader::sourceTable()
{
    static const std::unordered_map<QString, unsigned, ShortStringHash> table = [] {
        std::unordered_map<QString, unsigned, ShortStringHash> sources;
        const auto add = [&](const QStringList& names, Source source) {
            for (const QString& name : names)
                sources[name] |= 1u << source;
        };
        add(contentAttributes(), Content);
        add(FileAnnotationAttributes::attributes(), Annotations);
        add(ContentTypeAttributes::attributes(), Type);
        add(FileStatusAttributes::attributes(), Status);
        return sources;
    }();
    return table;
}

const QStringList& MetadataReader::knownAttributes()
{
    static const QStringList names = [] {
        QStringList all;
        for (const auto& entry : sourceTable())
            all.append(entry.first);
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

unsigned MetadataReader::sourcesFor(const QString& name)
{
    const auto found = sourceTable().find(name);
    return found == sourceTable().end() ? 0 : found->second;
}

Value MetadataReader::value(const QString& name, Error* error)
{
    const unsigned sources = sourcesFor(name);
    const Part* failed = nullptr;
    for (int source = 0; source < SourceCount; ++source) {
        if (!(sources & (1u << source)))
            continue;
        const Part& part = load(Source(source));
        if (part.values.contains(name))
            return part.values.value(name);
        if (!part.ok && !failed)
            failed = &part;
    }
    if (failed)
        fail(error, failed->error);
    return {};
}

std::optional<QStringList> MetadataReader::attributeNames(Error* error)
{
    if (const Part& status = load(Status); !status.ok) {
        fail(error, status.error);
        return std::nullopt;
    }
    QStringList names;
    for (int source = 0; source < SourceCount; ++source) {
        for (const QString& name : load(Source(source)).values.keys())
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void MetadataReader::reset()
{
    parts_ = {};
    knownMode_.reset();
    typeRead_ = false;
    typeFacts_.reset();
    typeError_ = Error();
}

std::optional<FileTypes::TypeFacts> MetadataReader::typeFacts(Error* error)
{
    if (!typeRead_) {
        typeRead_ = true;
        // Told from the mode the caller read, when it gave one.
        const QString mimeType = knownMode_ ? FileTypes::mimeTypeForFile(path_, *knownMode_)
                                            : FileTypes::mimeTypeForFile(path_, &typeError_);
        if (!mimeType.isEmpty())
            typeFacts_ = FileTypes::factsForMimeType(mimeType);
    }
    if (!typeFacts_)
        fail(error, typeError_);
    return typeFacts_;
}

const MetadataReader::Part& MetadataReader::load(Source source)
{
    Part& part = parts_[source];
    if (part.loaded)
        return part;
    part.loaded = true;
    switch (source) {
    case Status:
        part.ok = FileStatusAttributes::read(path_, &part.values, &part.error);
        break;
    case Annotations:
        part.ok = FileAnnotationAttributes::read(path_, &part.values, &part.error);
        break;
    case Type:
        if (const std::optional<FileTypes::TypeFacts> facts = typeFacts(&part.error)) {
            ContentTypeAttributes::store(*facts, &part.values);
            part.ok = true;
        }
        break;
    case Content:
        readContent(&part);
        break;
    case SourceCount:
        break;
    }
    return part;
}

void MetadataReader::readContent(Part* part)
{
    const std::optional<FileTypes::TypeFacts> type = typeFacts(&part->error);
    part->ok = type.has_value();
    const QStringList tree = type ? type->typeTree : QStringList();
    const bool pdf = tree.contains(QLatin1String("com.adobe.pdf"));
    const bool image = tree.contains(QLatin1String("public.image"));
    const bool audio = tree.contains(QLatin1String("public.audio"))
        || tree.contains(QLatin1String("public.audiovisual-content"));
    if (!pdf && !image && !audio)
        return;
    // Only regular files have content worth reading; anything else (or a
    // file gone since) simply has no content values.
    const std::optional<ContentFile> file = ContentFile::open(path_, nullptr);
    if (!file)
        return;
    if (pdf)
        PdfAttributes::read(*file, limits_.maxWholeFileBytes, &part->values);
    else if (image)
        ImageAttributes::read(*file, limits_.maxWholeFileBytes, &part->values);
    else
        AudioAttributes::read(*file, &part->values);
}

} // namespace platform
