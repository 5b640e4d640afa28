// The recursive inotify stream. The kernel queues an event during the system
// call that causes it, so each test makes its changes and then reads the
// queue itself (readEvents) without waiting.

#include "platform/files/FileEventStream.h"

#include "tests/platform/files/FileTestHelpers.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/ScopedMount.h"

#include <QCoreApplication>
#include <QDir>

#include <optional>

#include <sys/xattr.h>

using platform::FileEventStream;
using filetest::writeFile;

namespace {

// Shared ground for the stream tests: the handlers connected below add to events, moved, deleted
// and unmounted, which a test inspects after readEvents(). The handlers capture the fixture, so a
// stream must not outlive it; the tests keep theirs in local variables.
class FileEventStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ferlotest::ensureCoreApplication("FileEventStreamTest");
        ASSERT_TRUE(folder_.isValid());
        // Paths are compared as text, so links in the temporary path are resolved first. The root
        // is a subfolder so that it can be renamed, moved or removed while folder_ stays.
        root = QDir(folder_.path()).canonicalPath() + QStringLiteral("/Inbox");
        ASSERT_TRUE(QDir().mkpath(root));
    }

    // Starts a stream on `path` that records what it delivers.
    std::unique_ptr<FileEventStream> startStream(const QString& path)
    {
        // The filters and the handler are set before start(), so nothing can be delivered
        // unfiltered or unrecorded.
        auto stream = std::make_unique<FileEventStream>(path);
        stream->setIgnoredNameSuffixes({QStringLiteral(".ferlolock")});
        stream->setIgnoredAttributes({QByteArrayLiteral("user.test.counter")});
        QObject::connect(stream.get(), &FileEventStream::eventsReceived,
                         [this](const QList<FileEventStream::Event>& batch) { events += batch; });
        // An EXPECT because ASSERT returns without a value, which a function that returns the
        // stream cannot do.
        EXPECT_TRUE(stream->start());
        return stream;
    }

    // Records the root's departures from `stream`.
    void recordDepartures(FileEventStream& stream)
    {
        // The second text is empty when the root went to a place the stream does not tell.
        QObject::connect(&stream, &FileEventStream::rootMoved,
                         [this](const QString& from, const QString& to) { moved.append({from, to}); });
        QObject::connect(&stream, &FileEventStream::rootDeleted, [this] { ++deleted; });
        QObject::connect(&stream, &FileEventStream::rootUnmounted, [this] { ++unmounted; });
    }

    // An ext4 volume of the test's own at `point`; skips when none can be mounted.
    void mountVolume()
    {
        const QString base = QDir(folder_.path()).canonicalPath();
        point = base + QStringLiteral("/Volume");
        mount.emplace(ferlotest::ScopedMount::ext4Image(base + QStringLiteral("/volume.img"), point, 256));
        // The skip returns from this helper only, so a caller must check IsSkipped() and return
        // itself.
        if (!mount->isMounted())
            GTEST_SKIP() << mount->why().toStdString();
    }

    // A plain unmount, as a desktop's eject does: nothing of the stream may
    // keep the volume busy, and the stream tells of it, and stops.
    void unmountAndExpectItReported(FileEventStream& stream)
    {
        ASSERT_TRUE(mount->unmount()) << mount->why().toStdString();
        stream.readEvents();
        // The counts run from the fixture's start, so a caller must reset them and clear moved if
        // they were used before. A root that vanishes with its volume must not also be told as
        // deleted or moved.
        EXPECT_EQ(unmounted, 1);
        EXPECT_EQ(deleted, 0);
        EXPECT_TRUE(moved.isEmpty());
        EXPECT_FALSE(stream.isRunning());
    }

    // Keeps the order of delivery and any repeats, so a test can count how often a path came.
    QStringList paths() const
    {
        QStringList found;
        for (const auto& event : events)
            found.append(event.path);
        return found;
    }

    // Both parts must match: an event for the right path with the other fullScan value does not
    // count.
    bool hasEvent(const QString& path, bool fullScan) const
    {
        return events.contains(FileEventStream::Event{path, fullScan});
    }

    QTemporaryDir folder_;
    QString root;
    QList<FileEventStream::Event> events;
    QList<QStringList> moved;
    int deleted = 0;
    int unmounted = 0;
    QString point;
    // Declared after folder_ and so destroyed before it, while the folder with the image and the
    // mount point still exists.
    std::optional<ferlotest::ScopedMount> mount;
};

TEST_F(FileEventStreamTest, ReportsFilesAnywhereInTheTreeAndScansNewFolders)
{
    // Made before the stream starts, so these folders are watched from the beginning and b.txt is
    // reported by its own path.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/old/deep")));
    auto stream = startStream(root);
    writeFile(root + QStringLiteral("/a.txt"), "a");
    writeFile(root + QStringLiteral("/old/deep/b.txt"), "b");
    // A folder made with its contents before the stream can watch it.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/new/inner")));
    writeFile(root + QStringLiteral("/new/inner/c.txt"), "c");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/a.txt"), false));
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/old/deep/b.txt"), false));
    // What was made inside before a watch existed caused no event of its own, so the folder is
    // reported with fullScan set and the receiver has to look inside.
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/new"), true)) << paths().join(QLatin1Char(' ')).toStdString();
    // Creating, writing and closing one file can queue several kernel events, which have to be
    // merged.
    EXPECT_EQ(paths().count(root + QStringLiteral("/a.txt")), 1) << "a batch holds each path once";

    // The new folder's whole tree is watched from now on.
    events.clear();
    writeFile(root + QStringLiteral("/new/inner/d.txt"), "d");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/new/inner/d.txt"), false));
}

TEST_F(FileEventStreamTest, LockFilesAndIgnoredAttributesAreNotReported)
{
    auto stream = startStream(root);
    writeFile(root + QStringLiteral("/.ferlolock"), "");
    writeFile(root + QStringLiteral("/.a.txt.ferlolock"), "");
    const QByteArray native = filetest::native(root);
    // Set on the root itself. An inotify event tells that attributes changed but not which, so the
    // stream has to find out whether only an ignored one did.
    ASSERT_EQ(::setxattr(native.constData(), "user.test.counter", "7", 1, 0), 0);
    stream->readEvents();
    EXPECT_TRUE(events.isEmpty()) << paths().join(QLatin1Char(' ')).toStdString();

    ASSERT_EQ(::setxattr(native.constData(), "user.xdg.tags", "red", 3, 0), 0);
    // The suffix starts with a dot, so a file named ferlolock does not end in it and must be
    // reported.
    writeFile(root + QStringLiteral("/ferlolock"), "not hidden: a file of the user's");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(root, false));
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/ferlolock"), false));
}

TEST_F(FileEventStreamTest, ALostQueueAsksForAFullScanAndWatchesWhatWasMadeMeanwhile)
{
    auto stream = startStream(root);
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    // The limit is a system setting and is read at run time. The loop makes 11 files more than it,
    // so a limit of 100 gives 111 files with at least one event each, and the queue overflows.
    const int queued = limit.readAll().trimmed().toInt();
    // More changes than the queue holds, while nobody reads it.
    for (int i = 0; i <= queued + 10; ++i)
        writeFile(root + QStringLiteral("/f%1").arg(i), "");
    // Made after the overflow, so the event of its creation is lost too. Only a fresh look at the
    // tree can put a watch on it, which the write to late/x proves.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/late")));
    stream->readEvents();
    EXPECT_TRUE(hasEvent(root, true));
    events.clear();
    writeFile(root + QStringLiteral("/late/x"), "");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/late/x"), false));
}

TEST_F(FileEventStreamTest, TheWatchLimitTurnsToPollingOnce)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/d%1").arg(i)));
    FileEventStream stream(root);
    int polling = 0;
    // Connected before start(), because the limit is already met while the first watches are set.
    QObject::connect(&stream, &FileEventStream::pollingStarted, [&polling] { ++polling; });
    // The root and its five folders need 6 watches. Starting still succeeds, the 3 watches gained
    // are kept, and polling is asked for.
    stream.setWatchLimit(3);
    ASSERT_TRUE(stream.start());
    EXPECT_TRUE(stream.needsPolling());
    EXPECT_EQ(polling, 1);
    EXPECT_EQ(stream.watchCount(), 3);
    // One more folder meets the limit again, but the signal must not be repeated.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/d9")));
    stream.readEvents();
    EXPECT_EQ(polling, 1) << "said once";

    // The same tree under the default limit, to show that polling comes from the limit and not
    // from the tree.
    FileEventStream plenty(root);
    ASSERT_TRUE(plenty.start());
    EXPECT_FALSE(plenty.needsPolling());
}

TEST_F(FileEventStreamTest, TheRootIsFollowedWhenMovedAndReportedWhenRemoved)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    auto stream = startStream(root);
    recordDepartures(*stream);
    // Stays in the same parent folder, the case in which the stream can tell the new name and go
    // on.
    const QString renamed = QDir(folder_.path()).canonicalPath() + QStringLiteral("/Renamed");
    ASSERT_EQ(::rename(filetest::native(root).constData(), filetest::native(renamed).constData()), 0);
    stream->readEvents();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first(), (QStringList{root, renamed}));
    EXPECT_EQ(stream->path(), renamed);

    // The watch on sub dates from before the rename, so its events must be built from the new root
    // path.
    writeFile(renamed + QStringLiteral("/sub/a"), "");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(renamed + QStringLiteral("/sub/a"), false));

    ASSERT_TRUE(QDir(renamed).removeRecursively());
    stream->readEvents();
    // The removal takes sub away as well, yet the root's end is told once, and the stream stops.
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(stream->isRunning());
}

TEST_F(FileEventStreamTest, ARootMovedToAnotherFolderIsReportedWithoutANewPathAndTheStreamStops)
{
    // Lies outside the watched root, so the stream sees the root leave but not where it arrives.
    const QString elsewhere = QDir(folder_.path()).canonicalPath() + QStringLiteral("/Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    auto stream = startStream(root);
    recordDepartures(*stream);
    ASSERT_TRUE(QDir().rename(root, elsewhere + QStringLiteral("/Inbox")));
    stream->readEvents();
    ASSERT_EQ(moved.count(), 1);
    // The old path comes with an empty new one. The folder still exists, so this must not count as
    // a deletion.
    EXPECT_EQ(moved.first(), (QStringList{root, QString()}));
    EXPECT_EQ(deleted, 0);
    EXPECT_FALSE(stream->isRunning());
}

TEST_F(FileEventStreamTest, AWatchedVolumeCanBeUnmountedAndTheStreamReportsIt)
{
    mountVolume();
    if (IsSkipped())
        return;
    // The volume's top, and a folder further down.
    for (const QString& watched : {point, point + QStringLiteral("/Watched")}) {
        SCOPED_TRACE(watched.toStdString());
        // The first round ends with the volume unmounted, so the second has to mount it again
        // before it can make its folder.
        if (!mount->isMounted())
            ASSERT_TRUE(mount->mountAgain()) << mount->why().toStdString();
        ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/sub")));
        // Both rounds share the fixture, so what the first recorded is cleared before the next
        // stream starts.
        events.clear();
        unmounted = deleted = 0;
        moved.clear();
        auto stream = startStream(watched);
        recordDepartures(*stream);
        writeFile(watched + QStringLiteral("/sub/a.txt"), "a");
        stream->readEvents();
        // Shows that the stream was live and watched a lower folder before the unmount is tried;
        // otherwise a stream with no watches could pass.
        EXPECT_TRUE(hasEvent(watched + QStringLiteral("/sub/a.txt"), false));

        unmountAndExpectItReported(*stream);
    }
}

TEST_F(FileEventStreamTest, ARenamedRootIsFollowedAndLeavesItsVolumeFreeToUnmount)
{
    mountVolume();
    if (IsSkipped())
        return;
    const QString watched = point + QStringLiteral("/Watched");
    const QString renamed = point + QStringLiteral("/Watched renamed");
    ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/sub")));
    auto stream = startStream(watched);
    recordDepartures(*stream);
    // The stream has to look up the new name, and whatever it opens for that must be closed again,
    // or the unmount at the end finds the volume busy.
    ASSERT_EQ(::rename(filetest::native(watched).constData(), filetest::native(renamed).constData()), 0);
    stream->readEvents();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first(), (QStringList{watched, renamed}));
    writeFile(renamed + QStringLiteral("/sub/b.txt"), "b");
    stream->readEvents();
    EXPECT_TRUE(hasEvent(renamed + QStringLiteral("/sub/b.txt"), false));

    // The rename was recorded rightly, but the helper expects no move at all from the unmount.
    moved.clear();
    unmountAndExpectItReported(*stream);
}

TEST_F(FileEventStreamTest, AFolderMovedWithinTheTreeKeepsItsWatchesUnderTheNewName)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b")));
    auto stream = startStream(root);
    ASSERT_TRUE(QDir().rename(root + QStringLiteral("/a"), root + QStringLiteral("/c")));
    stream->readEvents();
    // The old name is told as a plain change and the new one with fullScan, since everything below
    // it now has another path.
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/a"), false));
    EXPECT_TRUE(hasEvent(root + QStringLiteral("/c"), true));
    events.clear();
    writeFile(root + QStringLiteral("/c/b/x"), "");
    stream->readEvents();
    // Compares the whole list: the watch on b must report the file once, under c, and nothing more
    // under a.
    EXPECT_EQ(paths(), QStringList{root + QStringLiteral("/c/b/x")});
}

TEST_F(FileEventStreamTest, AMissingRootCannotStart)
{
    FileEventStream stream(root + QStringLiteral("/missing"));
    // start() reports the failure by its result, so a caller has to check it before relying on
    // events.
    EXPECT_FALSE(stream.start());
    // Expects the temporary folder to lie on a local file system.
    EXPECT_FALSE(FileEventStream::isNetworkFileSystem(root));
}

} // namespace
