#pragma once

#include "platform/core/Error.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

// The part of libcrypto that the uninstall log's cipher uses, opened the
// first time something is enciphered or deciphered instead of when a program
// starts: libcrypto binds several thousand symbols when it is loaded, which
// every start of the worker would pay for although only a run that writes or
// reads the uninstall log needs it.
//
// Opened once per process (thread-safe) and never closed.
struct ComVantorel_PemmetCipherLibrary {
    decltype(&EVP_CIPHER_CTX_new) contextNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) contextFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) contextControl = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&RAND_bytes) randomBytes = nullptr;

    // The library; null when it cannot be opened or lacks a function, with
    // *error saying why.
    static const ComVantorel_PemmetCipherLibrary* shared(platform::Error* error);
};
