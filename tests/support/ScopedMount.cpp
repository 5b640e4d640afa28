#include "tests/support/ScopedMount.h"

#include <QDir>
#include <QFile>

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

ScopedMount::ScopedMount(const QString& point, const char* source, const char* type, unsigned long flags)
    : point_(QFile::encodeName(point))
{
    QDir().mkpath(point);
    mounted_ = ::mount(source, point_.constData(), type, flags, type ? "size=4m" : nullptr) == 0;
    error_ = mounted_ ? 0 : errno;
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : point_(std::move(other.point_)), mounted_(other.mounted_), error_(other.error_)
{
    other.mounted_ = false;
}

ScopedMount::~ScopedMount()
{
    if (mounted_)
        ::umount2(point_.constData(), MNT_DETACH);
}

QString ScopedMount::why() const
{
    return QStringLiteral("mount(2) of %1 not permitted here: %2")
        .arg(QFile::decodeName(point_), QString::fromLocal8Bit(std::strerror(error_)));
}

} // namespace ferlotest
