#include "platform/files/NativePath.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::NativePath;

namespace {

TEST(NativePathTest, SplitsPathsIntoParentAndLastComponent)
{
    struct Case {
        QByteArray path;
        QByteArray parent;
        QByteArray last;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"/a/b/", "/a", "b"},
        {"/a//b", "/a", "b"},
        {"/top", "/", "top"},
        {"name", ".", "name"},
        {"/", "/", "/"},
        {"/a/caf\xe9", "/a", "caf\xe9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativePath::parent(c.path), c.parent) << c.path.constData();
        EXPECT_EQ(NativePath::lastComponent(c.path), c.last) << c.path.constData();
    }
    EXPECT_EQ(NativePath::join("/a/", "b"), QByteArray("/a/b"));
    EXPECT_EQ(NativePath::join("/a", "b"), QByteArray("/a/b"));
}

TEST(NativePathTest, TellsNamesThatAQStringCannotHold)
{
    EXPECT_TRUE(NativePath::isRepresentable("caf\xc3\xa9.txt"));
    EXPECT_FALSE(NativePath::isRepresentable("caf\xe9.txt"));
    EXPECT_FALSE(NativePath::isRepresentable("plain-\x80.txt"));
    EXPECT_TRUE(NativePath::isRepresentable("plain name ~$#.txt"));
    for (const QByteArray& bad : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/b")})
        EXPECT_FALSE(NativePath::isSingleComponent(bad)) << bad.constData();
    EXPECT_TRUE(NativePath::isSingleComponent("..."));
}

// The conversions answer exactly what Qt's file-name conversions answer,
// whether a path takes the quick way (ASCII) or not.
TEST(NativePathTest, ConvertsPathsAsQtFileNamesConvertThem)
{
    const QByteArray bytes[] = {
        QByteArray(),
        QByteArray(""),
        "/home/user/file-000123.pdf",
        "plain name ~$#\x7f.txt",
        QByteArray("a\0b", 3),
        "/home/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.txt",
        "emoji-\xf0\x9f\x98\x80",
        "/latin1/caf\xe9.txt",
        "truncated-\xe6\x97",
        "\x80\xff lone bytes",
        "surrogate-\xed\xa0\x80",
    };
    for (const QByteArray& path : bytes) {
        const QString decoded = NativePath::decode(path);
        EXPECT_EQ(decoded, QFile::decodeName(path)) << path.toPercentEncoding().constData();
        EXPECT_EQ(decoded.isNull(), QFile::decodeName(path).isNull()) << path.toPercentEncoding().constData();
        EXPECT_EQ(NativePath::encode(decoded), QFile::encodeName(decoded)) << path.toPercentEncoding().constData();
        if (NativePath::isRepresentable(path)) {
            EXPECT_EQ(NativePath::encode(decoded), path) << path.toPercentEncoding().constData();
        }
    }
    const QString strings[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("/tmp/report 2026.txt"),
        QStringLiteral("/tmp/r\u00e9sum\u00e9.txt"),
        QString(1, QChar(0x7f)) + QChar(0x80),
        QStringLiteral("\u00e9t\u00e9-2026.txt"),
        QStringLiteral("abc") + QChar(0x100) + QStringLiteral("defgh"),
        QStringLiteral("lone-") + QChar(0xd800),
        QStringLiteral("low-") + QChar(0xdc00) + QStringLiteral("-then-ascii"),
        QStringLiteral("pair-") + QChar(0xd83d) + QChar(0xde00),
        QStringLiteral("nul-") + QChar(0) + QStringLiteral("-inside"),
    };
    for (const QString& path : strings) {
        const QByteArray encoded = NativePath::encode(path);
        EXPECT_EQ(encoded, QFile::encodeName(path)) << qPrintable(path.toHtmlEscaped());
        EXPECT_EQ(encoded.isNull(), QFile::encodeName(path).isNull()) << qPrintable(path.toHtmlEscaped());
        EXPECT_EQ(NativePath::decode(encoded), QFile::decodeName(encoded)) << qPrintable(path.toHtmlEscaped());
    }
}

// ASCII is narrowed in blocks of sixteen and eight units: a character that
// is not ASCII on either side of a block's edge, or in the tail after the
// last block, still sends the whole path through the general conversion.
TEST(NativePathTest, PathsWithACharacterBeyondAsciiAnywhereAreSpelledAsQtSpellsThem)
{
    const QChar others[] = {QChar(0x80), QChar(0xe9), QChar(0x100), QChar(0xd83d), QChar(0xfffd), QChar(0xff80)};
    for (const qsizetype length : {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 70}) {
        const QString ascii = QString(length, QLatin1Char('a'));
        EXPECT_EQ(NativePath::encode(ascii), ascii.toLatin1()) << length;
        for (qsizetype at = 0; at < length; ++at) {
            for (const QChar other : others) {
                QString path = ascii;
                path[at] = other;
                EXPECT_EQ(NativePath::encode(path), QFile::encodeName(path))
                    << length << " with U+" << std::hex << int(other.unicode()) << std::dec << " at " << at;
            }
        }
    }
}

} // namespace

TEST(NativePathNewNameTest, EmptyDotsSlashesAndOverLongNamesAreRefused)
{
    const struct {
        QString name;
        bool usable;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QString(255, QLatin1Char('n')), true},
        {QString(256, QLatin1Char('n')), false},
        // 128 two-byte letters are 256 bytes: the limit is in bytes, not letters.
        {QString(128, QChar(0xe9)), false},
        {QStringLiteral("...hidden"), true},
    };
    for (const auto& test : cases) {
        platform::Error error;
        EXPECT_EQ(platform::NativePath::checkNewName(test.name, &error), test.usable) << test.name.size();
        EXPECT_EQ(error.isSet(), !test.usable);
    }
}
