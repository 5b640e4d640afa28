/*
 * Joins the caller's description with libarchive's message and the system's reason, using fixed
 * words where no cause is known and EIO where no errno is set.
 */
#include "platform/files/ArchiveError.h"

#include <archive.h>

#include <cerrno>
#include <cstring>

namespace platform {

Error archiveError(struct archive* a, const QString& what)
{
    const char* text = archive_error_string(a);
    const int code = archive_errno(a);
    QString cause = text ? QString::fromUtf8(text) : QString();
    // libarchive often names only the step that failed ("Write error").
    if (code > 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(code));
        // A reason that libarchive's text already contains is not repeated; without text it stands
        // alone.
        if (cause.isEmpty())
            cause = reason;
        else if (!cause.contains(reason))
            cause += QStringLiteral(" (%1)").arg(reason);
    }
    if (cause.isEmpty())
        cause = QStringLiteral("unknown error");
    return Error{QStringLiteral("Archive"), code > 0 ? code : EIO, what + QStringLiteral(": ") + cause};
}

} // namespace platform
