#include "pemmet/Cipher.h"

#include "pemmet/CipherLibrary.h"
#include "pemmet/Errors.h"

#include <climits>
#include <memory>

namespace {

constexpr char formatByte = 1;
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr qsizetype headerSize = 1 + nonceSize;

// Only our own programs read what they write; the key keeps the log's
// contents from being read or altered casually, not from the user.
const QByteArray& builtInKey()
{
    static const QByteArray key = QByteArray::fromHex(
        "a5d41549b133d0120d3012582932a897b0ef1709f96aab686dcee12b987630ea");
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool cipherError(platform::Error* error, const QString& what)
{
    return platform::fail(error, {pemmetErrorDomain, PemmetErrorCipher, what});
}

const unsigned char* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
unsigned char* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

} // namespace

QByteArray pemmetEncipherData(const QByteArray& plaintext, platform::Error* error)
{
    return pemmetEncipherDataWithKey(plaintext, builtInKey(), error);
}

bool pemmetDecipherData(const QByteArray& enciphered, QByteArray* plaintext, platform::Error* error)
{
    return pemmetDecipherDataWithKey(enciphered, builtInKey(), plaintext, error);
}

QByteArray pemmetEncipherDataWithKey(const QByteArray& plaintext, const QByteArray& key, platform::Error* error)
{
    if (key.size() != keySize) {
        cipherError(error, QStringLiteral("The cipher key must be %1 bytes.").arg(keySize));
        return {};
    }
    if (plaintext.size() > INT_MAX - 64) {
        cipherError(error, QStringLiteral("The data is too large to encipher."));
        return {};
    }
    const ComVantorel_PemmetCipherLibrary* lib = ComVantorel_PemmetCipherLibrary::shared(error);
    if (!lib)
        return {};
    QByteArray out(headerSize + plaintext.size() + tagSize, Qt::Uninitialized);
    out[0] = formatByte;
    unsigned char* nonce = bytes(out) + 1;
    CipherContext ctx(lib->contextNew(), lib->contextFree);
    int length = 0;
    const bool ok = ctx && lib->randomBytes(nonce, nonceSize) == 1
        && lib->encryptInit(ctx.get(), lib->aes256Gcm(), nullptr, nullptr, nullptr) == 1
        && lib->contextControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && lib->encryptInit(ctx.get(), nullptr, nullptr, bytes(key), nonce) == 1
        && lib->encryptUpdate(ctx.get(), nullptr, &length, bytes(out), 1) == 1
        && lib->encryptUpdate(ctx.get(), bytes(out) + headerSize, &length, bytes(plaintext),
                              static_cast<int>(plaintext.size())) == 1
        && lib->encryptFinal(ctx.get(), bytes(out) + headerSize + length, &length) == 1
        && lib->contextControl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytes(out) + headerSize + plaintext.size())
            == 1;
    if (!ok) {
        cipherError(error, QStringLiteral("Enciphering failed."));
        return {};
    }
    return out;
}

bool pemmetDecipherDataWithKey(const QByteArray& enciphered, const QByteArray& key, QByteArray* plaintext,
                               platform::Error* error)
{
    if (key.size() != keySize)
        return cipherError(error, QStringLiteral("The cipher key must be %1 bytes.").arg(keySize));
    if (enciphered.size() < headerSize + tagSize || enciphered.at(0) != formatByte || enciphered.size() > INT_MAX)
        return cipherError(error, QStringLiteral("The enciphered data is truncated or of an unknown format."));
    const ComVantorel_PemmetCipherLibrary* lib = ComVantorel_PemmetCipherLibrary::shared(error);
    if (!lib)
        return false;
    const qsizetype textSize = enciphered.size() - headerSize - tagSize;
    QByteArray out(textSize, Qt::Uninitialized);
    QByteArray tag = enciphered.right(tagSize);
    CipherContext ctx(lib->contextNew(), lib->contextFree);
    int length = 0;
    const bool ok = ctx && lib->decryptInit(ctx.get(), lib->aes256Gcm(), nullptr, nullptr, nullptr) == 1
        && lib->contextControl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && lib->decryptInit(ctx.get(), nullptr, nullptr, bytes(key), bytes(enciphered) + 1) == 1
        && lib->decryptUpdate(ctx.get(), nullptr, &length, bytes(enciphered), 1) == 1
        && lib->decryptUpdate(ctx.get(), bytes(out), &length, bytes(enciphered) + headerSize,
                              static_cast<int>(textSize)) == 1
        && lib->contextControl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) == 1
        && lib->decryptFinal(ctx.get(), bytes(out) + length, &length) == 1;
    if (!ok)
        return cipherError(error, QStringLiteral("The enciphered data is corrupted or was made with another key."));
    if (plaintext)
        *plaintext = std::move(out);
    return true;
}
