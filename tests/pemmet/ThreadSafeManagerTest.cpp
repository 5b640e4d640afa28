#include "SystemInfoFixture.h"

#include "pemmet/ThreadSafeManager.h"

#include "platform/files/FileAnnotations.h"
#include "platform/files/LockFile.h"
#include "platform/system/ThreadIoPriority.h"

#include <QProcess>

#include <cerrno>
#include <thread>

#include <unistd.h>

namespace {

const ComVantorel_PemmetThreadSafeManager& manager() { return pemmetThreadSafeManager(); }

QString failure(const platform::Error& error) { return error.toString(); }

} // namespace

using ThreadSafeManagerTest = SystemInfoFixture;

TEST_F(ThreadSafeManagerTest, ExistenceSeesLinksAsThemselvesUnlessAskedToFollow)
{
    const QString file = work + QStringLiteral("/file");
    const QString folder = work + QStringLiteral("/folder");
    ASSERT_TRUE(writeFile(file, "x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, work + QStringLiteral("/folder link")));
    ASSERT_TRUE(QFile::link(work + QStringLiteral("/missing"), work + QStringLiteral("/dangling")));
    struct Case {
        const char* name;
        bool follow;
        bool exists;
        bool isDirectory;
    };
    const Case cases[] = {
        {"file", false, true, false},          {"folder", false, true, true},
        {"folder link", false, true, false},   {"folder link", true, true, true},
        {"dangling", false, true, false},      {"dangling", true, false, false},
        {"missing", false, false, false},      {"folder/../file", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.follow ? " followed" : ""));
        const QString path = work + QLatin1Char('/') + QString::fromUtf8(c.name);
        bool isDirectory = !c.isDirectory;
        EXPECT_EQ(manager().pemmetFileExistsAtPath(path, &isDirectory, c.follow), c.exists);
        EXPECT_EQ(isDirectory, c.isDirectory);
        EXPECT_EQ(manager().pemmetFileExistsAtPath(path, c.follow), c.exists);
    }
    EXPECT_FALSE(manager().pemmetFileExistsAtPath(QString()));
}

TEST_F(ThreadSafeManagerTest, SizesCountHiddenFilesOnRequestAndStopPastTheLimit)
{
    const QString folder = work + QStringLiteral("/sized");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/a"), QByteArray(100, 'a')));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/sub/b"), QByteArray(50, 'b')));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/.hidden"), QByteArray(7, 'h')));
    platform::Error error;
    EXPECT_EQ(manager().pemmetSizeOfContentsAtPath(folder, false, &error), 150u);
    EXPECT_EQ(manager().pemmetSizeOfContentsAtPath(folder, true, &error), 157u);
    EXPECT_EQ(manager().pemmetSizeOfContentsAtPath(folder, 1000, true, &error), 157u);
    const std::optional<quint64> bounded = manager().pemmetSizeOfContentsAtPath(folder, 60, false, &error);
    ASSERT_TRUE(bounded);
    EXPECT_GT(*bounded, 60u); // a lower bound only
    EXPECT_FALSE(manager().pemmetSizeOfContentsAtPath(work + QStringLiteral("/none"), false, &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(ThreadSafeManagerTest, RecyclingMovesIntoTheInjectedTrashWithAnInfoFile)
{
    const QString trash = dataHome + QStringLiteral("/Trash");
    for (const QString& name : {QStringLiteral("first.txt"), QStringLiteral("second.txt")}) {
        ASSERT_TRUE(writeFile(work + QLatin1Char('/') + name, "x"));
    }
    platform::Error error;
    ASSERT_TRUE(manager().pemmetRecyclePath(work + QStringLiteral("/first.txt"), &error)) << failure(error).toStdString();
    ASSERT_TRUE(manager().pemmetPosixRecyclePath(work + QStringLiteral("/second.txt"), &error));
    for (const QString& name : {QStringLiteral("first.txt"), QStringLiteral("second.txt")}) {
        EXPECT_FALSE(exists(work + QLatin1Char('/') + name));
        EXPECT_TRUE(exists(trash + QStringLiteral("/files/") + name));
        EXPECT_TRUE(exists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
    }
    EXPECT_FALSE(manager().pemmetRecyclePath(work + QStringLiteral("/first.txt"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(ThreadSafeManagerTest, SecureRemovalRemovesTheItem)
{
    const QString folder = work + QStringLiteral("/secret");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/key"), "secret"));
    platform::Error error;
    EXPECT_TRUE(manager().pemmetSecureRemovePath(folder, &error)) << failure(error).toStdString();
    EXPECT_FALSE(exists(folder));
    EXPECT_FALSE(manager().pemmetSecureRemovePath(folder, &error));
}

TEST_F(ThreadSafeManagerTest, AttributesAndCommentsTellNoValueFromFailure)
{
    const QString file = work + QStringLiteral("/annotated");
    ASSERT_TRUE(writeFile(file, "x"));
    platform::Error error;
    ASSERT_TRUE(manager().pemmetSetFinderComment(QStringLiteral("Für später"), file, &error))
        << failure(error).toStdString();
    EXPECT_EQ(manager().pemmetFinderCommentForFile(file, &error), QStringLiteral("Für später"));
    EXPECT_EQ(manager().pemmetXattrValueForKey(QStringLiteral("user.xdg.comment"), file, &error),
              QStringLiteral("Für später").toUtf8());
    EXPECT_FALSE(error.isSet());

    error = {QStringLiteral("stale"), 1, QStringLiteral("left from before")};
    EXPECT_FALSE(manager().pemmetXattrValueForKey(QStringLiteral("user.ferlo.counter"), file, &error));
    EXPECT_FALSE(error.isSet()); // no value, and no failure
    EXPECT_FALSE(manager().pemmetXattrValueForKey(QStringLiteral("user.ferlo.counter"),
                                                  work + QStringLiteral("/none"), &error));
    EXPECT_EQ(error.code, ENOENT);

    ASSERT_TRUE(manager().pemmetSetFinderComment(QString(), file, &error));
    EXPECT_EQ(manager().pemmetFinderCommentForFile(file, &error), QString());
}

TEST_F(ThreadSafeManagerTest, BusyWhileAnotherProcessHoldsTheFileOpen)
{
    const QString file = work + QStringLiteral("/download.part");
    ASSERT_TRUE(writeFile(file, "partial"));
    platform::Error error;
    EXPECT_EQ(manager().pemmetIsFileBusyAtPath(file, &error), false) << failure(error).toStdString();

    QProcess holder;
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 3<\"$1\"; echo open; read line"), QStringLiteral("sh"), file});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead());
    EXPECT_EQ(manager().pemmetIsFileBusyAtPath(file, &error), true);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_EQ(manager().pemmetIsFileBusyAtPath(file, &error), false);
}

TEST_F(ThreadSafeManagerTest, LockedWhileTheItemsLockFileIsHeld)
{
    const QString file = work + QStringLiteral("/locked");
    ASSERT_TRUE(writeFile(file, "x"));
    platform::Error error;
    EXPECT_EQ(manager().pemmetIsFileBSDLockedAtPath(file, &error), false) << failure(error).toStdString();
    {
        const platform::LockFile lock = platform::LockFile::lockPath(file, platform::LockFile::Wait::No, &error);
        ASSERT_TRUE(lock.isLocked());
        EXPECT_EQ(manager().pemmetIsFileBSDLockedAtPath(file, &error), true);
    }
    EXPECT_EQ(manager().pemmetIsFileBSDLockedAtPath(file, &error), false);
}

TEST_F(ThreadSafeManagerTest, UniqueNamesAndFoldersAvoidWhatIsThere)
{
    ASSERT_TRUE(writeFile(work + QStringLiteral("/report.pdf"), "x"));
    platform::Error error;
    EXPECT_EQ(manager().pemmetUniqueNameInDirectory(work, QStringLiteral("report.pdf"), &error),
              QStringLiteral("report 2.pdf"));
    EXPECT_EQ(manager().pemmetUniqueNameInDirectory(work, QStringLiteral("free.pdf"), &error),
              QStringLiteral("free.pdf"));
    const QString first = manager().pemmetCreateUniqueDirectoryInDirectory(work, QStringLiteral("backup"), &error);
    const QString second = manager().pemmetCreateUniqueDirectoryInDirectory(work, QStringLiteral("backup"), &error);
    EXPECT_EQ(first, work + QStringLiteral("/backup"));
    EXPECT_EQ(second, work + QStringLiteral("/backup 2"));
    EXPECT_TRUE(QFileInfo(second).isDir());
    EXPECT_EQ(manager().pemmetCreateUniqueDirectoryInDirectory(work + QStringLiteral("/none"), QStringLiteral("b"),
                                                               &error),
              QString());
    EXPECT_TRUE(error.isSet());
}

TEST_F(ThreadSafeManagerTest, MovesAndCopiesNeverReplaceAnItem)
{
    const QString source = work + QStringLiteral("/source");
    const QString target = work + QStringLiteral("/target");
    ASSERT_TRUE(writeFile(source, "source"));
    ASSERT_TRUE(writeFile(target, "target"));
    platform::Error error;
    EXPECT_FALSE(manager().pemmetMovePath(source, target, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_FALSE(manager().pemmetCopyPath(source, target, &error));
    EXPECT_EQ(error.code, EEXIST);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("target"));

    EXPECT_TRUE(manager().pemmetCopyPath(source, work + QStringLiteral("/copy"), &error));
    EXPECT_TRUE(manager().pemmetMovePath(source, work + QStringLiteral("/moved"), &error));
    EXPECT_FALSE(exists(source));
    EXPECT_TRUE(exists(work + QStringLiteral("/copy")));
    EXPECT_TRUE(exists(work + QStringLiteral("/moved")));
}

TEST_F(ThreadSafeManagerTest, SameFileAndEmptyFolderTests)
{
    const QString file = work + QStringLiteral("/file");
    const QString empty = work + QStringLiteral("/empty");
    ASSERT_TRUE(writeFile(file, "x"));
    ASSERT_TRUE(writeFile(work + QStringLiteral("/other"), "x"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(work + QStringLiteral("/hard")).constData()), 0);
    ASSERT_TRUE(QFile::link(file, work + QStringLiteral("/soft")));
    struct Case {
        const char* second;
        bool same;
    };
    for (const Case& c : {Case{"hard", true}, Case{"soft", true}, Case{"./file", true}, Case{"other", false}}) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(manager().pemmetIsSameFile(file, work + QLatin1Char('/') + QString::fromUtf8(c.second)), c.same);
    }
    platform::Error error;
    EXPECT_FALSE(manager().pemmetIsSameFile(file, work + QStringLiteral("/none"), &error));
    EXPECT_EQ(manager().pemmetIsDirectoryEmptyAtPath(empty, &error), true);
    EXPECT_EQ(manager().pemmetIsDirectoryEmptyAtPath(work, &error), false);
    EXPECT_FALSE(manager().pemmetIsDirectoryEmptyAtPath(work + QStringLiteral("/none"), &error));
}

TEST_F(ThreadSafeManagerTest, VolumeQueriesAnswerForTheVolumeHoldingThePath)
{
    const QString local = addVolume(QStringLiteral("usb"), "vfat");
    const QString share = addVolume(QStringLiteral("share"), "nfs4", "server.example:/export/home");
    struct Case {
        QString path;
        QString mountPoint;
        QString type;
        QUrl url;
    };
    const Case cases[] = {
        {local + QStringLiteral("/not yet made/x"), local, QStringLiteral("vfat"), QUrl::fromLocalFile(local)},
        {share + QStringLiteral("/doc"), share, QStringLiteral("nfs4"), QUrl(QStringLiteral("nfs://server.example/export/home"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        platform::Error error;
        EXPECT_EQ(manager().pemmetMountPointForVolumeWithPath(c.path, &error), c.mountPoint) << failure(error).toStdString();
        EXPECT_EQ(manager().pemmetFilesystemTypeAtPath(c.path, &error), c.type);
        EXPECT_EQ(manager().pemmetURLForVolumeWithPath(c.path, &error), c.url);
        const QString uuid = manager().pemmetUUIDForDiskWithPath(c.path, &error);
        EXPECT_FALSE(uuid.isEmpty());
        EXPECT_EQ(manager().pemmetUUIDForDiskWithPath(c.mountPoint, &error), uuid); // one volume, one identity
    }
    EXPECT_NE(manager().pemmetUUIDForDiskWithPath(local), manager().pemmetUUIDForDiskWithPath(share));
}

TEST_F(ThreadSafeManagerTest, LowPriorityIOIsSetForTheCallingThreadOnly)
{
    using Level = platform::ThreadIoPriority::Level;
    std::optional<Level> inside;
    std::optional<Level> restored;
    bool lowered = false;
    std::thread worker([&] {
        lowered = ComVantorel_PemmetThreadSafeManager::pemmetUseLowPriorityIO(true);
        inside = platform::ThreadIoPriority::current(nullptr);
        ComVantorel_PemmetThreadSafeManager::pemmetUseLowPriorityIO(false);
        restored = platform::ThreadIoPriority::current(nullptr);
    });
    worker.join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(inside, Level::Low);
    EXPECT_EQ(restored, Level::Normal);
    EXPECT_EQ(platform::ThreadIoPriority::current(nullptr), Level::Normal);
}

TEST_F(ThreadSafeManagerTest, DisplayPathsAbbreviateTheHomeFolder)
{
    struct Case {
        QString path;
        QString shown;
    };
    const Case cases[] = {
        {home, QStringLiteral("~")},
        {home + QStringLiteral("/"), QStringLiteral("~")},
        {home + QStringLiteral("/Downloads/a b.pdf"), QStringLiteral("~/Downloads/a b.pdf")},
        {home + QStringLiteral("2/x"), home + QStringLiteral("2/x")},
        {QStringLiteral("/etc/hosts"), QStringLiteral("/etc/hosts")},
        {QStringLiteral("relative"), QStringLiteral("relative")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager().pemmetDisplayPathForPath(c.path), c.shown) << c.path.toStdString();
}
