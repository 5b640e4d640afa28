#pragma once

#include "platform/core/Error.h"

#include <QString>

struct archive;

namespace platform {

// A libarchive failure as an error in the "Archive" domain: `what`, then
// libarchive's own text and, when it carries an errno, the system's words
// for it, so that a full disk reads "Write error (No space left on device)"
// rather than "Write error". The code is the errno, else EIO.
Error archiveError(struct archive* a, const QString& what);

} // namespace platform
