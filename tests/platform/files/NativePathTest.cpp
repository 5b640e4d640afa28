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
    for (const QByteArray& bad : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/b")})
        EXPECT_FALSE(NativePath::isSingleComponent(bad)) << bad.constData();
    EXPECT_TRUE(NativePath::isSingleComponent("..."));
}

} // namespace
