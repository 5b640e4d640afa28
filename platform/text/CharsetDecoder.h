#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// Turns the bytes of a text file of unknown encoding into a string. The order
// of evidence: a byte-order mark, then a charset the document declares, then
// valid UTF-8, then ICU's statistical detection, then Windows-1252 (which maps
// every byte, so decoding never fails). Malformed sequences become U+FFFD.
class CharsetDecoder {
public:
    // `declaredCharset` is a name the document itself gives (an HTML meta tag, an
    // RTF code page); it is ignored when ICU does not know it.
    static QString decode(QByteArrayView bytes, QByteArrayView declaredCharset = {});

    // Decodes with a charset ICU knows by `name`; false when it does not know it.
    static bool decodeAs(QByteArrayView bytes, const char* name, QString* text);

    // Whether the first bytes of a file look like binary data rather than text:
    // NUL bytes without a UTF-16/32 byte-order mark, or many control characters.
    static bool looksBinary(QByteArrayView head);

    // The length of the byte-order mark `bytes` starts with (0 when none).
    static int byteOrderMarkLength(QByteArrayView bytes);

private:
    static bool decodeByteOrderMark(QByteArrayView bytes, QString* text);
    static bool decodeUtf8(QByteArrayView bytes, QString* text);
    static QByteArray detectCharset(QByteArrayView bytes);
};

} // namespace platform
