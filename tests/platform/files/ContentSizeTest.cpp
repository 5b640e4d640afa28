#include "platform/files/ContentSize.h"
#include "platform/files/TreeCopier.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::ContentSize;
using platform::Error;

namespace {

class ContentSizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QByteArray root = dir.nativePath("tree");
        ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
        filetest::writeFile(root + "/a", QByteArray(100, 'a'));
        filetest::writeFile(root + "/.hidden", QByteArray(1000, 'h'));
        ASSERT_EQ(::mkdir((root + "/sub").constData(), 0755), 0);
        filetest::writeFile(root + "/sub/" + filetest::latin1Name(), QByteArray(10, 'b'));
        filetest::writeFile(root + "/sub/.h2", QByteArray(5, 'c'));
        ASSERT_EQ(::mkdir((root + "/.hiddendir").constData(), 0755), 0);
        filetest::writeFile(root + "/.hiddendir/c", QByteArray(10000, 'd'));
        ASSERT_EQ(::symlink("a", (root + "/link").constData()), 0);
        ASSERT_EQ(::symlink("/usr", (root + "/link-to-folder").constData()), 0);
        ASSERT_EQ(::mkdir((root + "/empty").constData(), 0755), 0);
    }

    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }

    filetest::TemporaryFolder dir;
};

TEST_F(ContentSizeTest, SumsContentsWithoutFollowingLinks)
{
    // Visible: a 100, sub/latin1 10, link 1, link-to-folder 4; hidden: 1000 + 5 + 10000.
    struct Case {
        const char* item;
        quint64 limit;
        bool includeHidden;
        quint64 bytes;
        bool limitReached;
    };
    const Case cases[] = {
        {"tree", ContentSize::noLimit, false, 115, false},
        {"tree", ContentSize::noLimit, true, 11120, false},
        {"tree", 115, false, 115, false},
        {"tree", 11120, true, 11120, false},
        {"tree/a", ContentSize::noLimit, false, 100, false},
        {"tree/a", 99, false, 100, true},
        {"tree/.hidden", ContentSize::noLimit, false, 1000, false},
        {"tree/link-to-folder", ContentSize::noLimit, true, 4, false},
        {"tree/empty", 0, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " limit " + std::to_string(c.limit) + (c.includeHidden ? " hidden" : ""));
        Error error;
        const auto size = ContentSize::measure(path(c.item), c.limit, c.includeHidden, &error);
        ASSERT_TRUE(size) << qPrintable(error.toString());
        EXPECT_EQ(size->bytes, c.bytes);
        EXPECT_EQ(size->limitReached, c.limitReached);
    }
}

TEST_F(ContentSizeTest, StopsOnceTheLimitIsPassed)
{
    for (const quint64 limit : {quint64(0), quint64(100), quint64(1100), quint64(11119)}) {
        Error error;
        const auto size = ContentSize::measure(path("tree"), limit, true, &error);
        ASSERT_TRUE(size);
        EXPECT_TRUE(size->limitReached) << limit;
        EXPECT_GT(size->bytes, limit) << "a lower bound above the limit";
        EXPECT_LE(size->bytes, quint64(11120));
    }
}

TEST_F(ContentSizeTest, FailuresGiveNoSizeButAStopBeforeThemDoes)
{
    // Entries are walked in byte order: "a" before the too-deep "z-deep".
    QByteArray deep = dir.nativePath("tree/z-deep");
    for (int level = 0; level <= platform::TreeCopier::maxDepth; ++level) {
        ASSERT_EQ(::mkdir(deep.constData(), 0755), 0);
        deep += "/d";
    }
    Error error;
    EXPECT_FALSE(ContentSize::measure(path("tree"), ContentSize::noLimit, false, &error));
    EXPECT_EQ(error.code, ELOOP);

    const auto early = ContentSize::measure(path("tree"), 50, false, &error);
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->limitReached);

    Error missing;
    EXPECT_FALSE(ContentSize::measure(path("nothing"), ContentSize::noLimit, false, &missing));
    EXPECT_EQ(missing.code, ENOENT);
}

// A display that no longer wants the size stops the walk: nothing is
// answered (a partial sum is no size), and an unset flag changes nothing.
TEST_F(ContentSizeTest, AStopFlagEndsTheWalkWithoutASize)
{
    std::atomic_bool stop(true);
    Error error;
    EXPECT_FALSE(ContentSize::measure(path("tree"), ContentSize::noLimit, false, &stop, &error));
    EXPECT_EQ(error.code, ECANCELED);

    stop = false;
    const auto size = ContentSize::measure(path("tree"), ContentSize::noLimit, false, &stop, &error);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->bytes, ContentSize::measure(path("tree"), ContentSize::noLimit, false, nullptr)->bytes);
}

} // namespace
