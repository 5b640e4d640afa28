#include "pemmet/DataEncoding.h"

#include "pemmet/Errors.h"

#include <QCryptographicHash>

QByteArray pemmetRawSHA256Digest(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

QByteArray pemmetBase64Encode(const QByteArray& data) { return data.toBase64(); }

bool pemmetBase64Decode(const QByteArray& text, QByteArray* data, platform::Error* error)
{
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return platform::fail(error, {pemmetErrorDomain, PemmetErrorBase64, QStringLiteral("The text is not valid Base64.")});
    if (data)
        *data = result.decoded;
    return true;
}
