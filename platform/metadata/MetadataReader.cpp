#include "platform/metadata/MetadataReader.h"

#include "platform/metadata/AudioAttributes.h"
#include "platform/metadata/ContentFile.h"
#include "platform/metadata/ContentTypeAttributes.h"
#include "platform/metadata/FileAnnotationAttributes.h"
#include "platform/metadata/FileStatusAttributes.h"
#include "platform/metadata/ImageAttributes.h"
#include "platform/metadata/PdfAttributes.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace platform {

namespace {

QStringList contentAttributes()
{
    QStringList names = PdfAttributes::attributes() + ImageAttributes::attributes() + AudioAttributes::attributes();
    names.removeDuplicates();
    return names;
}

bool conformsTo(const Value& tree, const char* identifier)
{
    return tree.toArray().contains(Value(identifier));
}

} // namespace

MetadataReader::MetadataReader(QString path) : MetadataReader(std::move(path), Limits{})
{
}

MetadataReader::MetadataReader(QString path, Limits limits) : path_(std::move(path)), limits_(limits)
{
}

const QHash<QString, unsigned>& MetadataReader::sourceTable()
{
    static const QHash<QString, unsigned> table = [] {
        QHash<QString, unsigned> sources;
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
        QStringList all = sourceTable().keys();
        std::sort(all.begin(), all.end());
        return all;
    }();
    return names;
}

unsigned MetadataReader::sourcesFor(const QString& name)
{
    return sourceTable().value(name, 0);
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
    QSet<QString> names;
    for (int source = 0; source < SourceCount; ++source) {
        for (const QString& name : load(Source(source)).values.keys())
            names.insert(name);
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void MetadataReader::reset()
{
    parts_ = {};
    knownMode_.reset();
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
        if (knownMode_) {
            ContentTypeAttributes::read(path_, *knownMode_, &part.values);
            part.ok = true;
        } else {
            part.ok = ContentTypeAttributes::read(path_, &part.values, &part.error);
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
    const Part& type = load(Type);
    part->ok = type.ok;
    part->error = type.error;
    const Value tree = type.values.value(QStringLiteral("kMDItemContentTypeTree"));
    const bool pdf = conformsTo(tree, "com.adobe.pdf");
    const bool image = conformsTo(tree, "public.image");
    const bool audio = conformsTo(tree, "public.audio") || conformsTo(tree, "public.audiovisual-content");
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
