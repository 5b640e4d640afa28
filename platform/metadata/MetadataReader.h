#pragma once

#include "platform/core/Error.h"
#include "platform/core/ShortStringHash.h"
#include "platform/core/Value.h"
#include "platform/metadata/FileTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <unordered_map>

namespace platform {

// The metadata attributes of one item, by the names the platform's metadata
// index uses ("kMDItemFSSize", "kMDItemAuthors", ...). Values are strings,
// numbers (integers or reals), booleans, dates and arrays of strings.
//
// The attributes come from four sources, each read only when a question
// needs it and then kept: the file system (FileStatusAttributes), the
// item's annotations (FileAnnotationAttributes), its type
// (ContentTypeAttributes), and what the content says, by one reader chosen
// from the type: PDF documents (PdfAttributes), images (ImageAttributes),
// sounds and films (AudioAttributes). Where the content gives a value the
// file system also has (kMDItemContentCreationDate), the content's wins.
// Content is read only from regular files, never through a symbolic link,
// without touching the access time (ContentFile), and a damaged or hostile
// file gives no content values rather than an error.
//
// One reader answers for the item as it was when first asked; reset()
// forgets. A reader is used by one thread at a time.
class MetadataReader {
public:
    struct Limits {
        // Content that must be read whole (PDF documents, TIFF-based images)
        // is not read from larger files.
        qint64 maxWholeFileBytes = qint64(256) << 20;
    };

    explicit MetadataReader(QString path);
    MetadataReader(QString path, Limits limits);

    const QString& path() const { return path_; }

    // Every attribute name that any item can have a value for, sorted.
    static const QStringList& knownAttributes();

    // The value of attribute `name`, or null when the item has none (also
    // for names no source knows, without error). A null answer with *error
    // set means that the source of the attribute could not be read: the
    // item does not exist, or its annotations are unreadable.
    Value value(const QString& name, Error* error = nullptr);

    // The names of every attribute the item has a value for, sorted; nothing
    // with *error when the item cannot be examined at all. A source that
    // fails otherwise (unreadable annotations) only leaves out its names.
    std::optional<QStringList> attributeNames(Error* error);

    // The item's type (identifier, tree and kind), as kMDItemContentType,
    // kMDItemContentTypeTree and kMDItemKind answer it, without making those
    // values; nothing with *error when the item cannot be examined.
    std::optional<FileTypes::TypeFacts> typeFacts(Error* error = nullptr);

    // Forgets every value read, so that the next question reads the item again.
    void reset();

    // The item's st_mode, for a caller that has just examined the item: its
    // type is then told without examining it again. reset() forgets it.
    void setKnownFileMode(quint32 mode) { knownMode_ = mode; }

private:
    // In the order of precedence: the first source with a value answers.
    enum Source { Content, Annotations, Type, Status, SourceCount };
    struct Part {
        bool loaded = false;
        bool ok = false;
        Dictionary values;
        Error error;
    };

    // For each attribute name, the bit set (1 << Source) of the sources that give it.
    static const std::unordered_map<QString, unsigned, ShortStringHash>& sourceTable();
    static unsigned sourcesFor(const QString& name);
    const Part& load(Source source);
    void readContent(Part* part);

    QString path_;
    Limits limits_;
    std::array<Part, SourceCount> parts_;
    std::optional<quint32> knownMode_;
    bool typeRead_ = false;
    std::optional<FileTypes::TypeFacts> typeFacts_;
    Error typeError_;
};

} // namespace platform
