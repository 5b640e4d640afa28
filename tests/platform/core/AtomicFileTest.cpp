#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneKeepingItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.plist"));
    const mode_t oldMask = ::umask(022);
    Error error;
    ASSERT_TRUE(AtomicFile::write(path, "first", &error)) << error.toString().toStdString();
    ::umask(oldMask);
    EXPECT_EQ(contentOf(path), "first");
    EXPECT_EQ(statOf(path).st_mode & 07777, 0644u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t oldInode = statOf(path).st_ino;
    ASSERT_TRUE(AtomicFile::write(path, QByteArray(100000, 'x'), &error)) << error.toString().toStdString();
    EXPECT_EQ(contentOf(path), QByteArray(100000, 'x'));
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
    EXPECT_NE(statOf(path).st_ino, oldInode) << "replaced by a rename, not rewritten in place";

    ASSERT_TRUE(AtomicFile::write(path, QByteArray(), &error));
    EXPECT_EQ(contentOf(path), QByteArray());
    EXPECT_EQ(entries(dir.path()), QStringList{"settings.plist"}) << "no temporary file is left";
}

TEST(AtomicFile, WritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.plist"));
    const QString link = dir.filePath(QStringLiteral("link.plist"));
    ASSERT_TRUE(AtomicFile::write(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(AtomicFile::write(link, "new"));
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
    EXPECT_EQ(contentOf(real), "new");
}

// A file at a path others write: a link put there is replaced by the new
// file, and the file it pointed at keeps its content.
TEST(AtomicFile, ReplacesALinkWhenAskedNeverWritingThroughIt)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("bashrc"));
    const QString shared = dir.filePath(QStringLiteral("team.ferlorules"));
    ASSERT_TRUE(AtomicFile::write(victim, "export PATH"));
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::link(victim, shared));
    Error error;
    ASSERT_TRUE(AtomicFile::writeReplacingLink(shared, "rules", &error)) << error.toString().toStdString();
    EXPECT_TRUE(S_ISREG(statOf(shared).st_mode));
    EXPECT_EQ(contentOf(shared), "rules");
    EXPECT_EQ(contentOf(victim), "export PATH");
    EXPECT_EQ(statOf(shared).st_mode & 0100, 0u) << "no mode bits taken from the link's target";

    const QString folder = dir.filePath(QStringLiteral("folder.ferlorules"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(AtomicFile::writeReplacingLink(folder, "rules", &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entries(dir.path()), (QStringList{"bashrc", "folder.ferlorules", "team.ferlorules"}));
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    QTemporaryDir dir;
    // A folder in the way: the rename fails after the data was written.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    Error error;
    EXPECT_FALSE(AtomicFile::write(blocked, "data", &error));
    EXPECT_EQ(error.domain, QStringLiteral("NSPOSIXErrorDomain"));
    EXPECT_TRUE(error.description.contains(blocked)) << error.toString().toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList{"blocked"});
    EXPECT_EQ(entries(blocked), QStringList{"inside"});

    error = Error();
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("missing/file")), "data", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(AtomicFile, ReadsWholeRegularFilesWithinALimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(AtomicFile::write(path, QByteArray(1000, 'a')));
    QByteArray contents;
    struct stat status {};
    Error error;
    ASSERT_TRUE(AtomicFile::read(path, 1000, &contents, &error, &status));
    EXPECT_EQ(contents, QByteArray(1000, 'a'));
    EXPECT_EQ(status.st_ino, statOf(path).st_ino);
    EXPECT_EQ(status.st_size, 1000);

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(AtomicFile::write(dir.filePath(QStringLiteral("empty")), QByteArray()));
    struct Case { QString path; qint64 limit; long long code; };
    const Case cases[] = {
        {path, 999, EFBIG},
        {dir.filePath(QStringLiteral("absent")), 10, ENOENT},
        {fifo, 10, EINVAL}, // refused without waiting for a writer
        {dir.path(), 10, EISDIR},
        {dir.filePath(QStringLiteral("empty")), 10, 0},
    };
    for (const Case& c : cases) {
        contents = "unchanged";
        error = Error();
        const bool ok = AtomicFile::read(c.path, c.limit, &contents, &error);
        EXPECT_EQ(ok, c.code == 0) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
        EXPECT_EQ(contents, c.code == 0 ? QByteArray() : QByteArray("unchanged"));
    }
}

TEST(AtomicFile, ReadsWithoutFollowingALinkOnlyWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("target");
    const QString link = dir.filePath("link");
    ASSERT_TRUE(AtomicFile::write(target, "secret"));
    ASSERT_TRUE(QFile::link(target, link));

    QByteArray data;
    Error error;
    EXPECT_TRUE(AtomicFile::readWithoutFollowingLink(target, 100, &data, &error));
    EXPECT_EQ(data, "secret");
    data.clear();
    EXPECT_FALSE(AtomicFile::readWithoutFollowingLink(link, 100, &data, &error));
    EXPECT_EQ(error.code, ELOOP);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(AtomicFile::readWithoutFollowingLink(dir.filePath("missing"), 100, &data, &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(AtomicFile::read(link, 100, &data, &error));
}

TEST(AtomicFile, StreamedWritesJoinTheirPiecesAndLeaveTheTargetWhenProducingFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list"));
    ASSERT_TRUE(AtomicFile::writeStreamed(path, [](const AtomicFile::PieceWriter& put) {
        return put("first ") && put(QByteArray()) && put("second");
    }));
    EXPECT_EQ(contentOf(path), QByteArray("first second"));

    // The producer gives up halfway: its error stands, the old content stays.
    Error error;
    EXPECT_FALSE(AtomicFile::writeStreamed(
        path,
        [&](const AtomicFile::PieceWriter& put) {
            put("half");
            error = Error{QStringLiteral("Producer"), 7, QStringLiteral("could not make the rest")};
            return false;
        },
        &error));
    EXPECT_EQ(error.domain, QStringLiteral("Producer"));
    EXPECT_EQ(contentOf(path), QByteArray("first second"));
    EXPECT_EQ(entries(dir.path()), QStringList{"list"});
}
