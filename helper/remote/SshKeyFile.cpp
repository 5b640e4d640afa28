#include "helper/remote/SshKeyFile.h"

#include <QtEndian>

namespace {

const QByteArray openSSHBegin = QByteArrayLiteral("-----BEGIN OPENSSH PRIVATE KEY-----");
const QByteArray openSSHEnd = QByteArrayLiteral("-----END OPENSSH PRIVATE KEY-----");
// The body starts with this magic, NUL included, then the cipher's name as an
// SSH string (a big-endian 32-bit length and the bytes).
const QByteArray openSSHMagic = QByteArray("openssh-key-v1", 15);
// No cipher name is longer; a larger length means a damaged body.
constexpr quint32 longestCipherName = 64;

} // namespace

bool FerloSshKeyFile::isEncrypted(const QByteArray& keyText)
{
    if (keyText.contains("ENCRYPTED"))
        return true;
    const QByteArray cipher = openSSHCipherName(keyText);
    return !cipher.isEmpty() && cipher != "none";
}

QByteArray FerloSshKeyFile::openSSHCipherName(const QByteArray& keyText)
{
    const qsizetype begin = keyText.indexOf(openSSHBegin);
    if (begin < 0)
        return {};
    const qsizetype bodyStart = begin + openSSHBegin.size();
    const qsizetype end = keyText.indexOf(openSSHEnd, bodyStart);
    if (end < 0)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(keyText.mid(bodyStart, end - bodyStart).simplified().replace(' ', ""),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(openSSHMagic))
        return {};
    const QByteArray& body = decoded.decoded;
    const qsizetype lengthAt = openSSHMagic.size();
    if (body.size() < lengthAt + 4)
        return {};
    const quint32 length = qFromBigEndian<quint32>(body.constData() + lengthAt);
    if (length == 0 || length > longestCipherName || body.size() < lengthAt + 4 + qsizetype(length))
        return {};
    return body.mid(lengthAt + 4, length);
}
