#pragma once

#include <QtGlobal>

#include <QChar>

namespace platform {

// Text that is all ASCII has one byte per character in Latin-1 and UTF-8
// alike, which lets hot paths (file paths, log lines) skip the general
// conversion of QString: most of what they carry is ASCII.
class AsciiText {
public:
    // Copies the leading ASCII units of `units` (`count` of them) to `out`
    // as bytes and answers how many they were: `count` when all are ASCII,
    // else the index of the first that is not (nothing after it is copied,
    // though `out` may have been written up to `count` bytes).
    static qsizetype narrowLeading(const QChar* units, qsizetype count, char* out);
};

} // namespace platform
