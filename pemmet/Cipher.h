#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

// The symmetric cipher of the uninstall log, which only our own programs
// (the worker and the helper) write and read: AES-256 in GCM mode, with a
// fresh random 96-bit nonce for every message and a 128-bit authentication
// tag, so that any change to the enciphered bytes is detected rather than
// deciphered into garbage.
//
// Enciphered layout: 1 byte format (1), 12 bytes nonce, the ciphertext, 16
// bytes tag; the format byte is authenticated too.
//
// A caller-chosen initialisation vector is deliberately not accepted: GCM
// with a repeated nonce under one key gives the plaintexts away.

// Enciphers with the key compiled into the programs; empty only on failure.
QByteArray pemmetEncipherData(const QByteArray& plaintext, platform::Error* error = nullptr);
// Deciphers what pemmetEncipherData made; answers false for data that is
// truncated, altered or enciphered with another key or format. `plaintext`
// is only written on success.
bool pemmetDecipherData(const QByteArray& enciphered, QByteArray* plaintext, platform::Error* error = nullptr);

// The same with a caller's key, which must be 32 bytes.
QByteArray pemmetEncipherDataWithKey(const QByteArray& plaintext, const QByteArray& key, platform::Error* error = nullptr);
bool pemmetDecipherDataWithKey(const QByteArray& enciphered, const QByteArray& key, QByteArray* plaintext,
                               platform::Error* error = nullptr);
