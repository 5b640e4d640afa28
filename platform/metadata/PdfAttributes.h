#pragma once

#include "platform/core/Value.h"

#include <QStringList>

namespace platform {

class ContentFile;

// The metadata attributes of a PDF document, read by poppler from memory
// (so poppler never opens a path of its own):
// - kMDItemVersion (the PDF version, "1.4"), kMDItemSecurityMethod
//   ("Password Encrypted" or "None");
// - unless a password locks it: kMDItemNumberOfPages, kMDItemPageWidth and
//   kMDItemPageHeight (the first page's media box, in points), and from the
//   document information kMDItemTitle, kMDItemAuthors, kMDItemDescription
//   (the subject), kMDItemKeywords (split at commas and semicolons),
//   kMDItemCreator (the application that made the original),
//   kMDItemEncodingApplications (the one that made the PDF),
//   kMDItemContentCreationDate and kMDItemContentModificationDate.
// A document poppler cannot open, or one larger than the bound, gives no value.
class PdfAttributes {
public:
    static const QStringList& attributes();

    static void read(const ContentFile& file, qint64 maxWholeFileBytes, Dictionary* values);
};

} // namespace platform
