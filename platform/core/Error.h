#pragma once

#include <QString>

namespace platform {

// A failure reported as a value: the error domain ("Ferlo", "NSPOSIXErrorDomain",
// "PropertyList", ...), a code within it and a sentence for the user or the log.
struct Error {
    QString domain;
    long long code = 0;
    QString description;

    bool isSet() const { return !domain.isEmpty() || code != 0 || !description.isEmpty(); }
    bool operator==(const Error&) const = default;
    QString toString() const { return domain + QLatin1Char(' ') + QString::number(code) + QStringLiteral(": ") + description; }
};

// Stores an error through an optional out-parameter; always answers false so
// that failures read "return fail(error, {...});".
inline bool fail(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
    return false;
}

// The POSIX error of errno-style code `err`, with `what` naming the operation and item.
Error posixError(int err, const QString& what);

} // namespace platform
