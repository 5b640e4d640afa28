#include "pemmet/Compression.h"

#include "pemmet/Errors.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

constexpr int gzipWindowBits = 15 + 16; // the largest window, with a gzip header and trailer
constexpr qsizetype chunkSize = 64 * 1024;
// zlib counts in uInt; larger buffers are fed in pieces.
constexpr qsizetype maxFeed = UINT_MAX;

bool compressionError(platform::Error* error, const QString& what)
{
    return platform::fail(error, {pemmetErrorDomain, PemmetErrorCompression, what});
}

bool startsNewMember(const unsigned char* next, qsizetype left)
{
    return left >= 2 && next[0] == 0x1f && next[1] == 0x8b;
}

} // namespace

namespace {

// zlib counts input in 32-bit units, so larger data goes in by pieces.
void feedInput(z_stream& stream, const unsigned char*& next, qsizetype& left)
{
    if (stream.avail_in != 0 || left == 0)
        return;
    const qsizetype feed = std::min(left, maxFeed);
    stream.next_in = const_cast<unsigned char*>(next);
    stream.avail_in = static_cast<uInt>(feed);
    next += feed;
    left -= feed;
}

} // namespace

QByteArray pemmetGzipCompress(const QByteArray& data, platform::Error* error)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        compressionError(error, QStringLiteral("Could not start gzip compression."));
        return {};
    }
    QByteArray output;
    const auto* next = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype left = data.size();
    char buffer[chunkSize];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        feedInput(stream, next, left);
        stream.next_out = reinterpret_cast<unsigned char*>(buffer);
        stream.avail_out = sizeof buffer;
        status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            compressionError(error, QStringLiteral("gzip compression failed."));
            return {};
        }
        output.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    deflateEnd(&stream);
    return output;
}

bool pemmetGzipDecompress(const QByteArray& data, qsizetype maxOutputSize, QByteArray* output, platform::Error* error)
{
    if (data.isEmpty())
        return compressionError(error, QStringLiteral("There is no gzip data."));
    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return compressionError(error, QStringLiteral("Could not start gzip decompression."));
    QByteArray result;
    const auto* next = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype left = data.size();
    char buffer[chunkSize];
    QString failure;
    while (failure.isEmpty()) {
        feedInput(stream, next, left);
        stream.next_out = reinterpret_cast<unsigned char*>(buffer);
        stream.avail_out = sizeof buffer;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof buffer - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && produced > 0)) {
            failure = status == Z_BUF_ERROR ? QStringLiteral("The gzip data is truncated.")
                                            : QStringLiteral("The gzip data is corrupted.");
            break;
        }
        if (produced > maxOutputSize - result.size()) {
            failure = QStringLiteral("The gzip data expands beyond %1 bytes.").arg(maxOutputSize);
            break;
        }
        result.append(buffer, produced);
        if (status != Z_STREAM_END)
            continue;
        const qsizetype unread = static_cast<qsizetype>(stream.avail_in) + left;
        if (unread == 0)
            break;
        // Another member may follow; anything else is trailing garbage.
        const auto* rest = reinterpret_cast<const unsigned char*>(data.constData()) + (data.size() - unread);
        if (!startsNewMember(rest, unread))
            failure = QStringLiteral("The gzip data is followed by other data.");
        if (failure.isEmpty())
            inflateReset(&stream);
    }
    inflateEnd(&stream);
    if (!failure.isEmpty())
        return compressionError(error, failure);
    if (output)
        *output = std::move(result);
    return true;
}
