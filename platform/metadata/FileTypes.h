#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

namespace platform {

// The type of an item in the file system, by what it is and what it holds:
// a symbolic link is "public.symlink" (an alias; the link is not followed), a
// folder "public.folder", a FIFO, socket or device a dynamic "inode/" type
// (never opened, so asking cannot block), and a regular file the MIME type
// that its name and first bytes give ("public.data" when nothing matches; an
// unreadable file is judged by its name alone). Reading a file's first bytes
// leaves its access time alone (see ContentFile).
//
// A file is opened only when its name does not decide its type: a name that
// one MIME type alone claims ("report.pdf") is that type whatever the file
// holds, exactly as the MIME database decides when given the content, so
// reading it would change nothing. Names no type claims, or several types
// claim, are settled by the first bytes.
//
// What follows from a MIME type alone (identifier, type tree, kind) is worked
// out once per type and language and shared by every thread.
class FileTypes {
public:
    // What a MIME type says of its files.
    struct TypeFacts {
        QString identifier;
        QStringList typeTree; // UniformTypes::typeTreeForMimeType
        QString kind;         // kindForMimeType
    };

    // "" with an error when the item cannot be examined (it does not exist).
    static QString mimeTypeForFile(const QString& path, Error* error);
    // The same for an item whose st_mode is known already (from a stat the
    // caller made), without examining it again.
    static QString mimeTypeForFile(const QString& path, quint32 mode);
    static QString identifierForFile(const QString& path, Error* error);
    // The file's identifier and all it conforms to (UniformTypes::typeTree).
    static QStringList contentTypesForFile(const QString& path, Error* error);
    // "Folder", "Alias", or the comment of the file's own MIME type.
    static QString kindForFile(const QString& path, Error* error);
    // The kind of a file whose MIME type is known (as mimeTypeForFile answers
    // it), so that callers wanting type and kind examine the file once.
    static QString kindForMimeType(const QString& mimeType);
    // Identifier, tree and kind of a MIME type (as mimeTypeForFile answers
    // it); all empty for "".
    static TypeFacts factsForMimeType(const QString& mimeType);
};

} // namespace platform
