#pragma once

#include "platform/core/Error.h"

#include <QByteArray>

// gzip (RFC 1952) compression of whole buffers.

// The gzip stream of `data`; empty only on failure, with `error` set.
QByteArray pemmetGzipCompress(const QByteArray& data, platform::Error* error = nullptr);

// Decompresses a gzip stream (one member or several in a row) into `output`.
// Decompression stops and fails as soon as the output would exceed
// `maxOutputSize` bytes, so a small hostile input cannot make it exhaust
// memory. Malformed, truncated or trailing data fails too; `output` is only
// written on success.
bool pemmetGzipDecompress(const QByteArray& data, qsizetype maxOutputSize, QByteArray* output,
                          platform::Error* error = nullptr);
