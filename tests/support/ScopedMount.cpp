/*
 * Mounts a tmpfs or a bind directly through mount(2), and an ext4 image through the mkfs.ext4 and
 * mount programs, the latter setting up the loop device. Whether the object holds a mount is kept
 * in one flag, which moving hands over and the destructor obeys. A text left by a failed step
 * takes precedence over the saved errno in why().
 */
#include "tests/support/ScopedMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace ferlotest {

ScopedMount ScopedMount::tmpfs(const QString& point)
{
    return ScopedMount(point, "ferlotest", "tmpfs", 0);
}

ScopedMount ScopedMount::bind(const QString& source, const QString& point)
{
    const QByteArray nativeSource = QFile::encodeName(source);
    return ScopedMount(point, nativeSource.constData(), nullptr, MS_BIND);
}

namespace {

// Runs `program`; false, with what it said in *failure, when it fails.
bool runTool(const QString& program, const QStringList& arguments, QString* failure)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *failure = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

} // namespace

ScopedMount ScopedMount::ext4Image(const QString& image, const QString& point, int inodeSize)
{
    ScopedMount made(point);
    made.image_ = image;
    QDir().mkpath(point);
    const auto run = [&made](const QString& program, const QStringList& arguments) {
        return runTool(program, arguments, &made.failure_);
    };
    QFile file(image);
    // Opening for writing empties an image already there; the resize then gives it 16 MiB without
    // writing any data.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024)) {
        made.failure_ = QStringLiteral("cannot make the image %1").arg(image);
        return made;
    }
    file.close();
    // The mount is tried only when formatting worked, so the failure text comes from the first
    // step that failed.
    made.mounted_ = run(QStringLiteral("mkfs.ext4"),
                        {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"), QString::number(inodeSize),
                         image})
                    && run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, point});
    return made;
}

ScopedMount::ScopedMount(const QString& point, const char* source, const char* type, unsigned long flags)
    : point_(QFile::encodeName(point))
{
    QDir().mkpath(point);
    // The size option is tmpfs's own; a bind has no type and gets no options.
    mounted_ = ::mount(source, point_.constData(), type, flags, type ? "size=4m" : nullptr) == 0;
    error_ = mounted_ ? 0 : errno;
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : point_(std::move(other.point_)), image_(std::move(other.image_)), mounted_(other.mounted_),
      error_(other.error_), failure_(std::move(other.failure_))
{
    // Otherwise both destructors would detach the same point, and the moved-from one would end the
    // mount early.
    other.mounted_ = false;
}

bool ScopedMount::unmount()
{
    // Without MNT_DETACH the kernel refuses while the volume is in use. The flag then stays set,
    // so the destructor still detaches it.
    if (!mounted_ || ::umount2(point_.constData(), 0) != 0) {
        failure_ = QStringLiteral("cannot unmount %1: %2")
                       .arg(QFile::decodeName(point_), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    mounted_ = false;
    return true;
}

bool ScopedMount::mountAgain()
{
    // Only ext4Image() records an image; a tmpfs loses its contents when unmounted.
    if (mounted_ || image_.isEmpty()) {
        failure_ = QStringLiteral("only an ext4 image that is not mounted is mounted again");
        return false;
    }
    mounted_ = runTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_,
                                                  QFile::decodeName(point_)},
                       &failure_);
    return mounted_;
}

ScopedMount::~ScopedMount()
{
    // Detaching lazily takes the mount out of the tree even while files on it are open.
    if (mounted_)
        ::umount2(point_.constData(), MNT_DETACH);
}

QString ScopedMount::why() const
{
    if (!failure_.isEmpty())
        return failure_;
    return QStringLiteral("mount(2) of %1 not permitted here: %2")
        .arg(QFile::decodeName(point_), QString::fromLocal8Bit(std::strerror(error_)));
}

} // namespace ferlotest
