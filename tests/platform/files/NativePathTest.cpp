#include "platform/files/NativePath.h"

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
