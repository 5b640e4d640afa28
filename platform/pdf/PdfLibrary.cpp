/*
 * Gets the PDF backend by giving ModuleLibrary the module's file name, its factory's name and the
 * error domain.
 */
#include "platform/pdf/PdfLibrary.h"

#include "platform/core/ModuleLibrary.h"

namespace platform {

const PdfBackend* PdfLibrary::backend(Error* error)
{
    return ModuleLibrary::sharedBackend<PdfBackend>(pdfModuleName, pdfBackendFactoryName,
                                                QStringLiteral("PDF"), error);
}

} // namespace platform
