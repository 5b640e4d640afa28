#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Patterns as clipboard and drag bytes: each token class has its own type
// (the class name followed by "PboardType", as a MIME type), shared by every
// field of that class, holding a keyed archive whose root is the list of
// strings and tokens.
//
// Any program can write the clipboard or start a drag with such a type, so
// the bytes are hostile: more than maxArchiveSize is refused unread, the
// decode allows the field's token class only (with what a token allows for
// its own fields), refuses strong cycles and bounds its walks, and a root
// that is not a list of strings and tokens is refused. A refusal answers
// nothing and an error saying why.
class ComVantorel_FerloTokenPasteboard {
public:
    // Far above any honest pattern (a long one is a few KiB).
    static constexpr qsizetype maxArchiveSize = qsizetype(1) << 20;

    ComVantorel_FerloTokenPasteboard() = delete;

    // "ComVantorel_FerloFilenameFormatTokenPboardType" for the class "ComVantorel_FerloFilenameFormatToken".
    static QString pboardType(const QString& tokenClassName);
    // The MIME type the pasteboard type is carried as: "application/x-" + pboardType.
    static QString mimeType(const QString& tokenClassName);

    // Empty when an element cannot be archived.
    static QByteArray archiveElements(const platform::Array& elements);
    // The strings and tokens of `data`, every token of `tokenClassName` or
    // a class derived from it, or of one of `alsoAllowed`.
    static std::optional<platform::Array> unarchiveElements(const QByteArray& data, const QString& tokenClassName,
                                                            platform::Error* error,
                                                            const QStringList& alsoAllowed = {});

    // Tags as the tag fields carry them: the type, and the list of tag
    // names (strings), "Any Existing Tags" (null) and dynamic tags, read
    // back under the same bounds; anything else in the list is refused.
    static QString tagMimeType();
    static std::optional<platform::Array> unarchiveTagElements(const QByteArray& data, platform::Error* error);
};
