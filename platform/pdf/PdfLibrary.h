#pragma once

#include "platform/core/Error.h"
#include "platform/pdf/PdfBackend.h"

namespace platform {

// The PDF module, opened the first time a PDF document is read (see
// PdfBackend.h), once per process (thread-safe) and never closed.
class PdfLibrary {
public:
    PdfLibrary() = delete;

    // The module's backend; null when the module cannot be opened or lacks
    // its factory, with *error (domain "PDF") saying why.
    static const PdfBackend* backend(Error* error);
};

} // namespace platform
