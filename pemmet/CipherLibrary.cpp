#include "pemmet/CipherLibrary.h"

#include "pemmet/Errors.h"
#include "platform/core/LazyLibrary.h"

namespace {

struct Loaded {
    platform::LazyLibrary library{"libcrypto.so.3"};
    ComVantorel_PemmetCipherLibrary functions;
    bool complete = false;

    Loaded()
    {
        ComVantorel_PemmetCipherLibrary& f = functions;
        complete = library.resolve("EVP_CIPHER_CTX_new", &f.contextNew)
            && library.resolve("EVP_CIPHER_CTX_free", &f.contextFree)
            && library.resolve("EVP_CIPHER_CTX_ctrl", &f.contextControl)
            && library.resolve("EVP_aes_256_gcm", &f.aes256Gcm)
            && library.resolve("EVP_EncryptInit_ex", &f.encryptInit)
            && library.resolve("EVP_EncryptUpdate", &f.encryptUpdate)
            && library.resolve("EVP_EncryptFinal_ex", &f.encryptFinal)
            && library.resolve("EVP_DecryptInit_ex", &f.decryptInit)
            && library.resolve("EVP_DecryptUpdate", &f.decryptUpdate)
            && library.resolve("EVP_DecryptFinal_ex", &f.decryptFinal)
            && library.resolve("RAND_bytes", &f.randomBytes);
    }
};

} // namespace

const ComVantorel_PemmetCipherLibrary* ComVantorel_PemmetCipherLibrary::shared(platform::Error* error)
{
    // Opened by the first caller; the others wait for it.
    static const Loaded loaded;
    if (!loaded.complete) {
        platform::fail(error, {pemmetErrorDomain, PemmetErrorCipher, loaded.library.problem()});
        return nullptr;
    }
    return &loaded.functions;
}
