#pragma once

#include <QtGlobal>

namespace platform {

// Bounds on what the text extractor reads, unpacks and answers, so that a
// hostile or merely enormous file costs a known amount of memory. The defaults
// suit the text conditions of rules: the text of a document, not of a disk image.
struct TextLimits {
    // Files that must be read whole (PDF, zip-based documents, RTF): larger ones cannot be read.
    qint64 maxFileBytes = 256LL << 20;
    // Plain text and HTML: only this many leading bytes are read.
    qint64 maxTextBytes = 64LL << 20;
    // The answered text is cut after this many UTF-16 code units.
    qsizetype maxOutputChars = qsizetype(32) << 20;
    // One unpacked entry of a zip-based document; a larger entry is refused as a zip bomb.
    qint64 maxEntryBytes = 64LL << 20;
    // All unpacked entries of one document together.
    qint64 maxTotalEntryBytes = 256LL << 20;
    // Entries of one zip archive looked at; more make the document unreadable.
    int maxEntries = 10000;
};

} // namespace platform
