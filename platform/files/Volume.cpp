#include "platform/files/Volume.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <blkid/blkid.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

// Namespace of the name-based identities of volumes without a file-system UUID.
const QUuid volumeIdentityNamespace(QStringLiteral("{5b0e6f8a-6d0c-4f7e-9a43-2f1d8c3b7e10}"));

QString realPathOf(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return QString();
    return QFile::decodeName(resolved);
}

// "host:/path", "[v6addr]:/path" or "user@host:path": the host part and the rest.
bool splitHostColonPath(const QString& source, QString* host, QString* path)
{
    qsizetype colon = -1;
    if (source.startsWith(QLatin1Char('['))) {
        const qsizetype close = source.indexOf(QLatin1Char(']'));
        if (close < 0 || close + 1 >= source.size() || source.at(close + 1) != QLatin1Char(':'))
            return false;
        colon = close + 1;
    } else {
        colon = source.indexOf(QLatin1Char(':'));
    }
    if (colon <= 0)
        return false;
    *host = source.left(colon);
    *path = source.mid(colon + 1);
    return true;
}

QUrl urlWithHost(const QString& scheme, const QString& userAndHost, const QString& path)
{
    QUrl url;
    url.setScheme(scheme);
    const qsizetype at = userAndHost.lastIndexOf(QLatin1Char('@'));
    QString host = at >= 0 ? userAndHost.mid(at + 1) : userAndHost;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return QUrl();
    if (at > 0)
        url.setUserName(userAndHost.left(at));
    url.setHost(host);
    url.setPath(path, QUrl::DecodedMode);
    return url.isValid() ? url : QUrl();
}

QUrl nfsUrl(const QString& source)
{
    QString host;
    QString path;
    if (!splitHostColonPath(source, &host, &path))
        return QUrl();
    return urlWithHost(QStringLiteral("nfs"), host, path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QUrl smbUrl(QString source)
{
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!source.startsWith(QLatin1String("//")))
        return QUrl();
    const qsizetype slash = source.indexOf(QLatin1Char('/'), 2);
    const QString host = slash < 0 ? source.mid(2) : source.mid(2, slash - 2);
    return urlWithHost(QStringLiteral("smb"), host, slash < 0 ? QStringLiteral("/") : source.mid(slash));
}

QUrl sftpUrl(const QString& source)
{
    QString host;
    QString path;
    if (!splitHostColonPath(source, &host, &path))
        return QUrl();
    if (!path.startsWith(QLatin1Char('/')))
        path = path.isEmpty() ? QStringLiteral("/~") : QStringLiteral("/~/") + path;
    return urlWithHost(QStringLiteral("sftp"), host, path);
}

QUrl davUrl(const QString& source)
{
    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? url : QUrl();
}

// The UUID in the superblock of the file system on the block device at
// `source`, read by libblkid; empty when the device cannot be read (a user
// outside the disk group) or its file system has none.
QString probedUuid(const QString& source)
{
    struct stat status;
    const QByteArray native = QFile::encodeName(source);
    if (::stat(native.constData(), &status) != 0 || !S_ISBLK(status.st_mode))
        return QString();
    blkid_probe probe = blkid_new_probe_from_filename(native.constData());
    if (!probe)
        return QString();
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
    const char* value = nullptr;
    QString uuid;
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
        uuid = QString::fromLatin1(value);
    blkid_free_probe(probe);
    return uuid;
}

} // namespace

QString Volume::defaultDiskByUuidDirectory()
{
    return QStringLiteral("/dev/disk/by-uuid");
}

Volume::Volume(MountEntry entry, QString diskByUuidDirectory)
    : entry_(std::move(entry)), diskByUuidDirectory_(std::move(diskByUuidDirectory))
{
}

std::optional<Volume> Volume::containingPath(const QString& path, const MountTable& table, Error* error,
                                            const QString& diskByUuidDirectory)
{
    const QString resolved = MountTable::resolvedPath(path, error);
    if (resolved.isEmpty())
        return std::nullopt;
    const MountEntry* entry = table.entryForPath(resolved);
    if (!entry) {
        fail(error, Error{QStringLiteral("MountTable"), 3, QStringLiteral("No mount holds %1").arg(resolved)});
        return std::nullopt;
    }
    return Volume(*entry, diskByUuidDirectory);
}

QString Volume::filesystemUuid() const
{
    const QString source = entry_.source.startsWith(QLatin1Char('/')) ? realPathOf(entry_.source) : QString();
    const QDir directory(diskByUuidDirectory_);
    const QStringList names = directory.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString link = directory.filePath(name);
        struct stat target;
        if (::stat(QFile::encodeName(link).constData(), &target) == 0 && S_ISBLK(target.st_mode)
            && target.st_rdev == entry_.device)
            return name;
        // btrfs and the like show an anonymous device in the mount table; their
        // source still names the block device.
        if (!source.isEmpty() && realPathOf(link) == source)
            return name;
    }
    // Without udev (a container, a minimal system) or for a device it does
    // not list (a loop device), the superblock itself tells: a device name
    // like /dev/loop3 or /dev/sdc1 is handed out anew at each attach.
    return source.isEmpty() ? QString() : probedUuid(source);
}

QString Volume::identity() const
{
    const QString uuid = filesystemUuid();
    if (!uuid.isEmpty())
        return uuid;
    const QString name = entry_.filesystemType + QLatin1Char('\n') + entry_.source + QLatin1Char('\n') + entry_.mountPoint;
    return QUuid::createUuidV5(volumeIdentityNamespace, name.toUtf8()).toString(QUuid::WithoutBraces).toUpper();
}

QUrl Volume::url() const
{
    const QString& type = entry_.filesystemType;
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4"))
        return nfsUrl(entry_.source);
    if (type == QLatin1String("cifs") || type == QLatin1String("smb3") || type == QLatin1String("smbfs"))
        return smbUrl(entry_.source);
    if (type == QLatin1String("fuse.sshfs") || type == QLatin1String("sshfs"))
        return sftpUrl(entry_.source);
    if (type == QLatin1String("davfs") || type == QLatin1String("fuse.davfs2"))
        return davUrl(entry_.source);
    return QUrl();
}

} // namespace platform
