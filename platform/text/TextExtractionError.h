#pragma once

#include "platform/core/Error.h"

namespace platform {

// The two ways text extraction fails. Callers that only need "text or not" may
// ignore the difference; a log or a retry policy should not.
class TextExtractionError {
public:
    enum Code {
        // The file was read but holds no text: empty, binary, an archive that is no document.
        NoText = 1,
        // The file could not be read: missing, a folder, unreadable, damaged, locked or beyond a limit.
        CannotRead = 2,
    };

    static QString domain() { return QStringLiteral("TextExtraction"); }
    static Error noText(const QString& description) { return Error{domain(), NoText, description}; }
    static Error cannotRead(const QString& description) { return Error{domain(), CannotRead, description}; }
    static bool isNoText(const Error& error) { return error.domain == domain() && error.code == NoText; }
    static bool isCannotRead(const Error& error) { return error.domain == domain() && error.code == CannotRead; }
};

} // namespace platform
