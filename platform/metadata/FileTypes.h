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
class FileTypes {
public:
    // "" with an error when the item cannot be examined (it does not exist).
    static QString mimeTypeForFile(const QString& path, Error* error);
    static QString identifierForFile(const QString& path, Error* error);
    // The file's identifier and all it conforms to (UniformTypes::typeTree).
    static QStringList contentTypesForFile(const QString& path, Error* error);
    // "Folder", "Alias", or the comment of the file's own MIME type.
    static QString kindForFile(const QString& path, Error* error);
    // The kind of a file whose MIME type is known (as mimeTypeForFile answers
    // it), so that callers wanting type and kind examine the file once.
    static QString kindForMimeType(const QString& mimeType);
};

} // namespace platform
