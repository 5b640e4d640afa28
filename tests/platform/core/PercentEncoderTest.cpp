#include "platform/core/PercentEncoder.h"

#include <QUrl>

#include <gtest/gtest.h>

using platform::PercentEncoder;

namespace {

// Journals written before keep being read back: the encoder must spell every
// byte as Qt's own encoders spelled it.
TEST(PercentEncoderTest, SpellsBytesAsQtDoes)
{
    QByteArray everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte.append(static_cast<char>(c));
    const QByteArray cases[] = {
        QByteArray(), everyByte, QByteArrayLiteral("/home/u/caf\xe9 50%.txt"), QByteArrayLiteral("a\tb\nc\rd/e~f"),
    };
    for (const char* kept : {"", "/", "/ ()[]{},:;=+-_.!@#$&'~"}) {
        const PercentEncoder encoder(kept);
        for (const QByteArray& bytes : cases) {
            EXPECT_EQ(encoder.encoded(QByteArrayView(bytes)), bytes.toPercentEncoding(kept)) << kept;
            QByteArray appended("head ");
            encoder.append(appended, QByteArrayView(bytes));
            EXPECT_EQ(appended, "head " + bytes.toPercentEncoding(kept));
        }
    }
}

TEST(PercentEncoderTest, SpellsTextAsItsUtf8)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("plain/name with spaces (1).txt"),
        QStringLiteral("tab\there, line\nbreak, 100% & more"),
        QStringLiteral("caf\u00e9 \u4e2d\u6587 \U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate") + QChar(0xDC00),
        QStringLiteral("long plain start, then one late caf\u00e9"),
    };
    const char* kept = "/ ()[]{},:;=+-_.!@#$&'~";
    const PercentEncoder encoder(kept);
    for (const QString& text : cases) {
        EXPECT_EQ(encoder.encoded(text), QUrl::toPercentEncoding(text, kept)) << text.toStdString();
        // What is already in the buffer stays, whichever way the text goes.
        QByteArray appended("head\t");
        encoder.append(appended, QStringView(text));
        EXPECT_EQ(appended, "head\t" + QUrl::toPercentEncoding(text, kept)) << text.toStdString();
        // Written in place into room for the longest spelling, and no further.
        QByteArray room(PercentEncoder::maxEncodedBytes(text.size()) + 1, '#');
        const char* end = encoder.write(room.data(), text);
        EXPECT_EQ(QByteArray(room.constData(), end - room.constData()), QUrl::toPercentEncoding(text, kept))
            << text.toStdString();
        EXPECT_EQ(room.back(), '#');
    }
}

} // namespace
