#pragma once

#include <QString>

// Errors that PemmetKit answers carry this domain and one of these codes.
inline const QString pemmetErrorDomain = QStringLiteral("Pemmet");

enum PemmetErrorCode : long long {
    PemmetErrorInvalidArchiveData = 1, // a decoded object's fields are inconsistent
    PemmetErrorCompression = 2,        // gzip data malformed, truncated or too large
    PemmetErrorCipher = 3,             // enciphering failed, or data corrupted or of another key
    PemmetErrorBase64 = 4,             // text that is not Base64
    PemmetErrorTask = 5,               // a task could not run or did not succeed
    PemmetErrorSavedSearch = 6,        // a saved-search file that cannot be read or is malformed
};
