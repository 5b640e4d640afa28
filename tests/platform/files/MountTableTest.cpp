#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace platform;

namespace {

// Shapes the kernel writes: optional fields before "-", octal escapes in paths,
// a bind mount of a sub-folder, over-mounts, network and FUSE sources.
const QByteArray fixture =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "23 22 8:3 / /home rw,relatime shared:2 master:7 - ext4 /dev/sda3 rw\n"
    "24 22 0:21 / /mnt/My\\040Disk rw - vfat /dev/sdb1 rw,fmask=0022\n"
    "25 22 8:3 /alice/projects /srv/projects rw - ext4 /dev/sda3 rw\n"
    "26 22 0:40 / /mnt/nfs rw - nfs4 fileserver:/export/home rw,vers=4.2\n"
    "27 22 0:41 / /mnt/share rw - cifs //nas/Media\\040Files rw\n"
    "28 22 0:42 / /mnt/tab\\011and\\134slash rw - tmpfs tmpfs rw\n"
    "29 22 0:43 / /mnt/nfs ro - tmpfs hider rw\n"
    "30 23 0:44 / /home/alice/remote rw,nosuid - fuse.sshfs bob@host:/data rw,user_id=1000\n";

MountTable parsedFixture()
{
    Error error;
    std::optional<MountTable> table = MountTable::parse(fixture, &error);
    EXPECT_TRUE(table) << error.toString().toStdString();
    return table.value_or(MountTable());
}

} // namespace

TEST(MountTable, ParsesFieldsOptionalFieldsAndEscapes)
{
    const MountTable table = parsedFixture();
    ASSERT_EQ(table.entries().size(), 9u);

    const MountEntry& home = table.entries().at(1);
    EXPECT_EQ(home.mountId, 23);
    EXPECT_EQ(home.parentId, 22);
    EXPECT_EQ(home.device, makedev(8, 3));
    EXPECT_EQ(home.root, QStringLiteral("/"));
    EXPECT_EQ(home.mountPoint, QStringLiteral("/home"));
    EXPECT_EQ(home.filesystemType, QStringLiteral("ext4"));
    EXPECT_EQ(home.source, QStringLiteral("/dev/sda3"));
    EXPECT_EQ(home.superOptions, QStringLiteral("rw"));

    EXPECT_EQ(table.entries().at(2).mountPoint, QStringLiteral("/mnt/My Disk"));
    EXPECT_EQ(table.entries().at(3).root, QStringLiteral("/alice/projects"));
    EXPECT_EQ(table.entries().at(5).source, QStringLiteral("//nas/Media Files"));
    EXPECT_EQ(table.entries().at(6).mountPoint, QStringLiteral("/mnt/tab\tand\\slash"));
    EXPECT_EQ(table.entries().at(8).filesystemType, QStringLiteral("fuse.sshfs"));
    EXPECT_TRUE(table.entries().at(7).isReadOnly());
    EXPECT_FALSE(table.entries().at(8).isReadOnly()); // "nosuid" is not "ro"
}

TEST(MountTable, MalformedLinesFailNamingTheLine)
{
    const QByteArray cases[] = {
        "22 1 8:2 / / rw - ext4\n",                            // too few fields after "-"
        "22 1 8:2 / / rw shared:1 ext4 /dev/sda2 rw\n",         // no separator
        "x 1 8:2 / / rw - ext4 /dev/sda2 rw\n",                 // bad mount id
        "22 1 82 / / rw - ext4 /dev/sda2 rw\n",                 // bad device
        "22 1 8:2 / relative rw - ext4 /dev/sda2 rw\n",         // mount point not absolute
    };
    for (const QByteArray& line : cases) {
        Error error;
        EXPECT_FALSE(MountTable::parse("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n" + line, &error)) << line.constData();
        EXPECT_TRUE(error.description.contains(QLatin1String("line 2"))) << error.toString().toStdString();
    }
}

TEST(MountTable, PathsBelongToTheLongestVisibleMountByWholeComponents)
{
    const MountTable table = parsedFixture();
    struct Case { const char* path; const char* mountPoint; int mountId; };
    const Case cases[] = {
        {"/etc/fstab", "/", 22},
        {"/home", "/home", 23},
        {"/home/alice/notes.txt", "/home", 23},
        {"/homestead/x", "/", 22},                       // "/home" is not a prefix of "/homestead"
        {"/home/alice/remote/deep/file", "/home/alice/remote", 30},
        {"/mnt/My Disk/photo.jpg", "/mnt/My Disk", 24},
        {"/mnt/nfs/x", "/mnt/nfs", 29},                  // the later mount hides the earlier one
    };
    for (const Case& c : cases) {
        const MountEntry* entry = table.entryForPath(QString::fromUtf8(c.path));
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->mountPoint, QString::fromUtf8(c.mountPoint)) << c.path;
        EXPECT_EQ(entry->mountId, c.mountId) << c.path;
    }
    EXPECT_EQ(table.entryForMountPoint(QStringLiteral("/mnt/nfs"))->mountId, 29);
    EXPECT_EQ(table.entryForMountPoint(QStringLiteral("/mnt")), nullptr);
    EXPECT_EQ(table.mountPoints().count(QStringLiteral("/mnt/nfs")), 1);
}

TEST(MountTable, ResolvedPathFollowsLinksAndKeepsAMissingTail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(real).mkpath(QStringLiteral("target/sub")));
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/target"), real + QStringLiteral("/link")));

    Error error;
    EXPECT_EQ(MountTable::resolvedPath(real + QStringLiteral("/link/sub"), &error), real + QStringLiteral("/target/sub"));
    EXPECT_EQ(MountTable::resolvedPath(real + QStringLiteral("/link/new/./file"), &error),
              real + QStringLiteral("/target/new/file"));
    // ".." after a link goes where the kernel goes: to the link target's parent.
    EXPECT_EQ(MountTable::resolvedPath(real + QStringLiteral("/link/sub/.."), &error), real + QStringLiteral("/target"));
}

TEST(MountTable, FindsTheMountOfATemporaryFolderInTheRealTable)
{
    Error error;
    const std::optional<MountTable> table = MountTable::read(MountTable::defaultSource(), &error);
    ASSERT_TRUE(table) << error.toString().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = MountTable::resolvedPath(dir.path(), &error);
    const MountEntry* entry = table->entryForPath(path);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(MountTable::pathIsInside(path, entry->mountPoint));
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(entry->device, status.st_dev) << entry->mountPoint.toStdString();
}

TEST(MountTable, UnreadableSourceIsAnError)
{
    Error error;
    EXPECT_FALSE(MountTable::read(QStringLiteral("/nonexistent/mountinfo"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(MountTable, OversizedSourceIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile big(dir.filePath(QStringLiteral("mountinfo")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(MountTable::maximumSourceSize + 1)); // sparse: costs no disk
    big.close();
    Error error;
    EXPECT_FALSE(MountTable::read(big.fileName(), &error));
    EXPECT_TRUE(error.description.contains(QLatin1String("larger than"))) << error.toString().toStdString();
}
