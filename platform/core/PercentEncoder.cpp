#include "platform/core/PercentEncoder.h"

namespace platform {

void PercentEncoder::append(QByteArray& out, QByteArrayView bytes) const
{
    // Written in place into room for the worst case (every byte as "%XY").
    const qsizetype start = out.size();
    out.resize(start + 3 * bytes.size());
    char* p = out.data() + start;
    for (const char byte : bytes)
        p = put(p, static_cast<unsigned char>(byte));
    out.resize(p - out.constData());
}

void PercentEncoder::append(QByteArray& out, QStringView text) const
{
    const qsizetype start = out.size();
    out.resize(start + maxEncodedBytes(text.size()));
    char* const end = write(out.data() + start, text);
    out.resize(end - out.constData());
}

char* PercentEncoder::write(char* p, QStringView text) const
{
    // ASCII, as nearly every name is, needs no UTF-8 copy first: it is
    // written as it is read, and only text found to hold more goes through
    // Qt's own UTF-8 (and its spelling of lone surrogates) instead.
    char* const start = p;
    for (const QChar unit : text) {
        if (unit.unicode() >= 0x80) {
            p = start;
            for (const char byte : text.toUtf8())
                p = put(p, static_cast<unsigned char>(byte));
            return p;
        }
        p = put(p, static_cast<unsigned char>(unit.unicode()));
    }
    return p;
}

QByteArray PercentEncoder::encoded(QByteArrayView bytes) const
{
    QByteArray out;
    append(out, bytes);
    return out;
}

QByteArray PercentEncoder::encoded(QStringView text) const
{
    QByteArray out;
    append(out, text);
    return out;
}

} // namespace platform
