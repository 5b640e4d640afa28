#include "platform/files/Volume.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace platform;

namespace {

MountEntry entry(const char* type, const char* source, const char* mountPoint, dev_t device = makedev(0, 99))
{
    MountEntry e;
    e.mountId = 100;
    e.parentId = 1;
    e.device = device;
    e.root = QStringLiteral("/");
    e.mountPoint = QString::fromUtf8(mountPoint);
    e.filesystemType = QString::fromUtf8(type);
    e.source = QString::fromUtf8(source);
    return e;
}

// Any block device node, for matching a by-uuid link by device number.
QString someBlockDevice()
{
    const QStringList names = QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat status;
        const QString path = QStringLiteral("/dev/") + name;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISBLK(status.st_mode))
            return path;
    }
    return QString();
}

} // namespace

TEST(Volume, NetworkMountsHaveAnAddressAndLocalOnesNone)
{
    struct Case { const char* type; const char* source; const char* url; };
    const Case cases[] = {
        {"nfs", "fileserver:/export/home", "nfs://fileserver/export/home"},
        {"nfs4", "[fd00::1]:/srv", "nfs://[fd00::1]/srv"},
        {"cifs", "//nas/Media Files", "smb://nas/Media%20Files"},
        {"smb3", "\\\\nas\\share", "smb://nas/share"},
        {"fuse.sshfs", "bob@host:/data", "sftp://bob@host/data"},
        {"fuse.sshfs", "host:projects", "sftp://host/~/projects"},
        {"fuse.sshfs", "host:", "sftp://host/~"},
        {"davfs", "https://dav.example.com/remote.php/webdav", "https://dav.example.com/remote.php/webdav"},
        {"ext4", "/dev/sda1", ""},
        {"tmpfs", "tmpfs", ""},
        {"nfs", "no-colon-here", ""},
        {"cifs", "nas/share", ""},
    };
    for (const Case& c : cases) {
        const Volume volume(entry(c.type, c.source, "/mnt/x"));
        EXPECT_EQ(volume.url().toString(QUrl::FullyEncoded), QString::fromUtf8(c.url)) << c.type << " " << c.source;
    }
}

TEST(Volume, FilesystemUuidComesFromTheLinkToTheMountsDevice)
{
    QTemporaryDir byUuid;
    ASSERT_TRUE(byUuid.isValid());
    // btrfs-like: the mount shows an anonymous device, its source names the node.
    const QString node = byUuid.filePath(QStringLiteral("fake-node"));
    QFile(node).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(node, byUuid.filePath(QStringLiteral("1111-2222"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), byUuid.filePath(QStringLiteral("dead-link"))));
    const QByteArray source = QFile::encodeName(node);
    EXPECT_EQ(Volume(entry("btrfs", source.constData(), "/data"), byUuid.path()).filesystemUuid(),
              QStringLiteral("1111-2222"));
    EXPECT_EQ(Volume(entry("ext4", "/dev/other", "/data"), byUuid.path()).filesystemUuid(), QString());

    const QString device = someBlockDevice();
    if (device.isEmpty())
        GTEST_SKIP() << "no block device node to match by device number";
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &status), 0);
    ASSERT_TRUE(QFile::link(device, byUuid.filePath(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"))));
    const Volume byDevice(entry("ext4", "/dev/root", "/", status.st_rdev), byUuid.path());
    EXPECT_EQ(byDevice.filesystemUuid(), QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));
    EXPECT_EQ(byDevice.identity(), byDevice.filesystemUuid());
}

TEST(Volume, IdentityWithoutUuidIsStableAndTellsMountsApart)
{
    QTemporaryDir noLinks;
    const auto identity = [&](const char* type, const char* source, const char* mountPoint) {
        return Volume(entry(type, source, mountPoint), noLinks.path()).identity();
    };
    const QString tmp = identity("tmpfs", "tmpfs", "/run/user/1000");
    EXPECT_EQ(tmp, identity("tmpfs", "tmpfs", "/run/user/1000")); // same after a remount: no device number in it
    EXPECT_EQ(tmp.size(), 36);
    EXPECT_NE(tmp, identity("tmpfs", "tmpfs", "/dev/shm"));
    EXPECT_NE(identity("nfs4", "a:/x", "/mnt/n"), identity("nfs4", "b:/x", "/mnt/n"));
}

TEST(Volume, ContainingPathAnswersTheVolumeOfAFolderAndOfAPathNotYetMade)
{
    Error error;
    const std::optional<MountTable> table = MountTable::read(MountTable::defaultSource(), &error);
    ASSERT_TRUE(table) << error.toString().toStdString();
    QTemporaryDir dir;
    const std::optional<Volume> existing = Volume::containingPath(dir.path(), *table, &error);
    const std::optional<Volume> planned = Volume::containingPath(dir.filePath(QStringLiteral("a/b/c")), *table, &error);
    ASSERT_TRUE(existing && planned) << error.toString().toStdString();
    EXPECT_EQ(existing->mountPoint(), planned->mountPoint());
    EXPECT_FALSE(existing->filesystemType().isEmpty());
}
