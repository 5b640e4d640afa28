#include "platform/text/CharsetDecoder.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <climits>
#include <memory>

namespace platform {

namespace {

// ICU looks at no more than this for its guess; more costs time, not accuracy.
constexpr qsizetype detectionSampleBytes = 64 * 1024;
// ICU's confidence runs from 0 to 100; below this its guess is noise.
constexpr int minimumConfidence = 10;

bool startsWith(QByteArrayView bytes, QByteArrayView prefix) { return bytes.startsWith(prefix); }

// A UTF-8 sequence cut by a read limit must not turn a whole UTF-8 file into
// "not UTF-8"; answers the length without such an incomplete last sequence.
qsizetype lengthWithoutIncompleteTail(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[n - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: keep looking for the lead byte
        const int expected = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return expected > back ? n - back : n;
    }
    return n;
}

} // namespace

int CharsetDecoder::byteOrderMarkLength(QByteArrayView bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return 3;
    if (startsWith(bytes, QByteArrayView("\xFF\xFE\x00\x00", 4)) || startsWith(bytes, QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return 4;
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF"))
        return 2;
    return 0;
}

bool CharsetDecoder::decodeByteOrderMark(QByteArrayView bytes, QString* text)
{
    QStringConverter::Encoding encoding;
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        encoding = QStringConverter::Utf8;
    else if (startsWith(bytes, QByteArrayView("\xFF\xFE\x00\x00", 4)))
        encoding = QStringConverter::Utf32LE;
    else if (startsWith(bytes, QByteArrayView("\x00\x00\xFE\xFF", 4)))
        encoding = QStringConverter::Utf32BE;
    else if (startsWith(bytes, "\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (startsWith(bytes, "\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    else
        return false;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder(bytes.sliced(byteOrderMarkLength(bytes)));
    return true;
}

bool CharsetDecoder::decodeUtf8(QByteArrayView bytes, QString* text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = decoder(bytes.first(lengthWithoutIncompleteTail(bytes)));
    if (decoder.hasError())
        return false;
    *text = std::move(decoded);
    return true;
}

bool CharsetDecoder::decodeAs(QByteArrayView bytes, const char* name, QString* text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name, &status), ucnv_close);
    if (U_FAILURE(status) || !converter)
        return false;
    if (bytes.size() > INT_MAX / 2 - 16)
        bytes = bytes.first(INT_MAX / 2 - 16);
    // No legacy charset makes more than two UTF-16 units of one byte.
    QString decoded(bytes.size() * 2 + 16, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(decoded.data()), int32_t(decoded.size()),
                                         bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return false;
    decoded.truncate(length);
    *text = std::move(decoded);
    return true;
}

QByteArray CharsetDecoder::detectCharset(QByteArrayView bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return {};
    const QByteArrayView sample = bytes.first(qMin(bytes.size(), detectionSampleBytes));
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match)
        return {};
    const int confidence = ucsdet_getConfidence(match, &status);
    const char* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name || confidence < minimumConfidence)
        return {};
    return QByteArray(name);
}

QString CharsetDecoder::decode(QByteArrayView bytes, QByteArrayView declaredCharset)
{
    QString text;
    if (decodeByteOrderMark(bytes, &text))
        return text;
    if (!declaredCharset.isEmpty() && decodeAs(bytes, declaredCharset.toByteArray().constData(), &text))
        return text;
    if (decodeUtf8(bytes, &text))
        return text;
    const QByteArray detected = detectCharset(bytes);
    if (!detected.isEmpty() && decodeAs(bytes, detected.constData(), &text))
        return text;
    if (decodeAs(bytes, "windows-1252", &text))
        return text;
    return QString::fromLatin1(bytes);
}

bool CharsetDecoder::looksBinary(QByteArrayView head)
{
    if (byteOrderMarkLength(head) > 0)
        return false;
    qsizetype controls = 0;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            return true;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v' && byte != 0x1B)
            ++controls;
    }
    // Text with a stray control character is still text; a tenth of them is not.
    return controls * 10 > head.size();
}

} // namespace platform
