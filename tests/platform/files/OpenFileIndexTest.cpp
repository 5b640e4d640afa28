// The index of open files between questions: an item another process opens
// or closes after a scan is answered as a scan made then would, while
// questions about untouched items reuse the scan.

#include "platform/files/OpenFileIndex.h"

#include "FileTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

using platform::Error;
using platform::OpenFileIndex;

namespace {

// A process holding one item open until told to let go.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        process_.start(ferlotest::binaryDir() + QStringLiteral("/tests/platform/files/lock_helper/ferlo_lock_helper"),
                       {QStringLiteral("open"), path});
        if (!process_.waitForStarted(120000))
            return;
        while (!process_.canReadLine() && process_.waitForReadyRead(120000)) {
        }
        holding_ = process_.readLine().trimmed() == "open";
    }
    ~Holder() { release(); }
    bool isHolding() const { return holding_; }
    void release()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("\n");
        process_.closeWriteChannel();
        process_.waitForFinished(120000);
    }

private:
    QProcess process_;
    bool holding_ = false;
};

class OpenFileIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a", "b", "c"})
            filetest::writeFile(native(name), name);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QByteArray native(const char* name) const { return dir.nativePath(name); }

    filetest::TemporaryFolder dir;
    // Never stale by age within a test: what changes must come from the watch.
    OpenFileIndex index{std::chrono::hours(1)};
    Error error;
};

TEST_F(OpenFileIndexTest, AnItemOpenedOrClosedSinceTheScanIsAnsweredAfresh)
{
    EXPECT_EQ(index.isOpenNow(path("a"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("b"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("c"), &error), false);
    EXPECT_EQ(index.scanCount(), 1) << "untouched items share one scan";

    Holder holder(path("b"));
    ASSERT_TRUE(holder.isHolding());
    EXPECT_EQ(index.isOpenNow(path("a"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("b"), &error), true) << "opened after the scan";
    EXPECT_EQ(index.isOpenNow(path("c"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("b"), &error), true);

    holder.release();
    EXPECT_EQ(index.isOpenNow(path("b"), &error), false) << "closed after the scan";
}

// A walk scans by identity first (contains) and asks by path before acting
// on an item: a directory watched before that scan needs no second one.
TEST_F(OpenFileIndexTest, ItemsOfADirectoryWatchedBeforeTheScanAreAnsweredFromIt)
{
    Holder before(path("b"));
    ASSERT_TRUE(before.isHolding());
    index.watchDirectory(dir.path() + QLatin1Char('/'));
    struct stat info {};
    ASSERT_EQ(::stat(native("a").constData(), &info), 0);
    EXPECT_EQ(index.contains(OpenFileIndex::FileKey(quint64(info.st_dev), quint64(info.st_ino)),
                             OpenFileIndex::Clock::duration::zero(), &error),
              false);
    EXPECT_EQ(index.isOpenNow(path("a"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("b"), &error), true);
    EXPECT_EQ(index.scanCount(), 1);

    Holder after(path("c"));
    ASSERT_TRUE(after.isHolding());
    EXPECT_EQ(index.isOpenNow(path("c"), &error), true) << "opened after the scan";
    EXPECT_EQ(index.scanCount(), 2);
}

TEST_F(OpenFileIndexTest, ItemsMadeOrMovedInSinceTheScanAreAnsweredAfresh)
{
    EXPECT_EQ(index.isOpenNow(path("a"), &error), false);
    // Opened elsewhere after the scan, then moved in under a new name.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("download"));
    filetest::writeFile(outside, "partial");
    Holder holder(outside);
    ASSERT_TRUE(holder.isHolding());
    ASSERT_EQ(::rename(filetest::native(outside).constData(), native("download").constData()), 0);
    EXPECT_EQ(index.isOpenNow(path("download"), &error), true);
}

// Questions that go back and forth between folders each watch the folder of
// the item asked about.
TEST_F(OpenFileIndexTest, ItemsOfFoldersAskedInTurnAreAnsweredFromTheirOwnWatch)
{
    ASSERT_EQ(::mkdir(native("sub").constData(), 0755), 0);
    filetest::writeFile(native("sub/d"), "d");
    filetest::writeFile(native("sub/a"), "a");
    const struct {
        const char* name;
        bool open;
    } before[] = {{"a", false}, {"sub/d", false}, {"b", false}, {"sub/a", false}};
    for (const auto& item : before)
        EXPECT_EQ(index.isOpenNow(path(item.name), &error), item.open) << item.name;
    EXPECT_EQ(index.scanCount(), 2) << "the folder first asked about after the scan costs one more";

    Holder holder(path("sub/d"));
    ASSERT_TRUE(holder.isHolding());
    const struct {
        const char* name;
        bool open;
    } after[] = {{"a", false}, {"sub/d", true}, {"sub/a", false}, {"c", false}, {"sub/d", true}};
    for (const auto& item : after)
        EXPECT_EQ(index.isOpenNow(path(item.name), &error), item.open) << item.name;
}

// One folder reached by two spellings (through a link, as a watched folder
// and a destination may be) has one watch; an open seen under it counts for
// questions in either spelling.
TEST_F(OpenFileIndexTest, AnOpenSinceTheScanIsSeenThroughEitherSpellingOfItsFolder)
{
    ASSERT_EQ(::mkdir(native("real").constData(), 0755), 0);
    ASSERT_EQ(::symlink("real", native("linked").constData()), 0);
    filetest::writeFile(native("real/x"), "x");
    filetest::writeFile(native("real/y"), "y");
    EXPECT_EQ(index.isOpenNow(path("real/x"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("linked/x"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("real/x"), &error), false);
    const int scans = index.scanCount();

    Holder holder(path("linked/y"));
    ASSERT_TRUE(holder.isHolding());
    const struct {
        const char* name;
        bool open;
    } asked[] = {{"real/x", false}, {"real/y", true}, {"linked/y", true}, {"linked/x", false}};
    for (const auto& item : asked)
        EXPECT_EQ(index.isOpenNow(path(item.name), &error), item.open) << item.name;
    EXPECT_GT(index.scanCount(), scans);
}

TEST_F(OpenFileIndexTest, LinksAreNeverOpenAndMissingItemsAreErrors)
{
    Holder holder(path("a"));
    ASSERT_TRUE(holder.isHolding());
    ASSERT_EQ(::symlink("a", native("link").constData()), 0);
    EXPECT_EQ(index.isOpenNow(path("link"), &error), false);
    EXPECT_EQ(index.isOpenNow(path("a"), &error), true);
    EXPECT_FALSE(index.isOpenNow(path("missing"), &error));
    EXPECT_EQ(error.code, ENOENT);

    const struct stat held = filetest::lstatOf(native("a"));
    const OpenFileIndex::FileKey key(quint64(held.st_dev), quint64(held.st_ino));
    EXPECT_EQ(index.contains(key, std::chrono::hours(1), &error), true);
    holder.release();
    EXPECT_EQ(index.contains(key, std::chrono::hours(1), &error), true) << "the scan is reused while young enough";
    EXPECT_EQ(index.contains(key, std::chrono::seconds(0), &error), false);
}

} // namespace
