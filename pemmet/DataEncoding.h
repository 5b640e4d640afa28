#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

// The 32 raw bytes of the SHA-256 digest of `data`.
QByteArray pemmetRawSHA256Digest(const QByteArray& data);

// Standard Base64 with padding, no line breaks.
QByteArray pemmetBase64Encode(const QByteArray& data);
// Decodes standard Base64 (padding optional); answers false with `error` set
// for text with characters outside the alphabet or misplaced padding.
bool pemmetBase64Decode(const QByteArray& text, QByteArray* data, platform::Error* error = nullptr);
