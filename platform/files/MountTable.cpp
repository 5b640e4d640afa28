#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

Error parseError(int lineNumber, const char* why)
{
    return Error{QStringLiteral("MountTable"), 1,
                 QStringLiteral("Malformed mount table line %1: %2").arg(lineNumber).arg(QLatin1String(why))};
}

// Undoes the kernel's octal escapes ("\040" for a space, "\134" for a backslash).
QString unescapeField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                bytes.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        bytes.append(c);
    }
    return QFile::decodeName(bytes);
}

bool parseDevice(const QByteArray& field, dev_t* device)
{
    const qsizetype colon = field.indexOf(':');
    if (colon <= 0)
        return false;
    bool majorOk = false;
    bool minorOk = false;
    const uint major = field.left(colon).toUInt(&majorOk);
    const uint minor = field.mid(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return false;
    *device = makedev(major, minor);
    return true;
}

std::optional<MountEntry> parseLine(const QByteArray& line, int lineNumber, Error* error)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"), 6);
    if (fields.size() < 10 || separator < 6 || fields.size() - separator != 4) {
        fail(error, parseError(lineNumber, "wrong number of fields"));
        return std::nullopt;
    }
    MountEntry entry;
    bool idOk = false;
    bool parentOk = false;
    entry.mountId = fields.at(0).toInt(&idOk);
    entry.parentId = fields.at(1).toInt(&parentOk);
    if (!idOk || !parentOk || !parseDevice(fields.at(2), &entry.device)) {
        fail(error, parseError(lineNumber, "bad mount id or device"));
        return std::nullopt;
    }
    entry.root = unescapeField(fields.at(3));
    entry.mountPoint = unescapeField(fields.at(4));
    if (!entry.mountPoint.startsWith(QLatin1Char('/'))) {
        fail(error, parseError(lineNumber, "mount point is not absolute"));
        return std::nullopt;
    }
    entry.mountOptions = unescapeField(fields.at(5));
    entry.filesystemType = unescapeField(fields.at(separator + 1));
    entry.source = unescapeField(fields.at(separator + 2));
    entry.superOptions = unescapeField(fields.at(separator + 3));
    return entry;
}

std::optional<QByteArray> readBounded(const QString& source, Error* error)
{
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, posixError(errno, QStringLiteral("Could not open mount table %1").arg(source)));
        return std::nullopt;
    }
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            fail(error, posixError(err, QStringLiteral("Could not read mount table %1").arg(source)));
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (text.size() + n > MountTable::maximumSourceSize) {
            ::close(fd);
            fail(error, Error{QStringLiteral("MountTable"), 2,
                              QStringLiteral("Mount table %1 is larger than %2 bytes")
                                  .arg(source).arg(MountTable::maximumSourceSize)});
            return std::nullopt;
        }
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

} // namespace

QString MountTable::defaultSource()
{
    return QStringLiteral("/proc/self/mountinfo");
}

std::optional<MountTable> MountTable::read(const QString& source, Error* error)
{
    const std::optional<QByteArray> text = readBounded(source, error);
    if (!text)
        return std::nullopt;
    return parse(*text, error);
}

std::optional<MountTable> MountTable::parse(const QByteArray& text, Error* error)
{
    std::vector<MountEntry> entries;
    int lineNumber = 0;
    for (const QByteArray& line : text.split('\n')) {
        ++lineNumber;
        if (line.isEmpty())
            continue;
        std::optional<MountEntry> entry = parseLine(line, lineNumber, error);
        if (!entry)
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return MountTable(std::move(entries));
}

QStringList MountTable::mountPoints() const
{
    QStringList points;
    for (const MountEntry& entry : entries_) {
        if (!points.contains(entry.mountPoint))
            points.append(entry.mountPoint);
    }
    return points;
}

bool MountTable::pathIsInside(const QString& path, const QString& directory)
{
    if (directory == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == directory
           || (path.startsWith(directory) && path.at(directory.size()) == QLatin1Char('/'));
}

const MountEntry* MountTable::entryForPath(const QString& path) const
{
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : entries_) {
        // ">=": of two mounts on one point, the later one is the one in sight.
        if (pathIsInside(path, entry.mountPoint)
            && (!best || entry.mountPoint.size() >= best->mountPoint.size()))
            best = &entry;
    }
    return best;
}

const MountEntry* MountTable::entryForMountPoint(const QString& mountPoint) const
{
    const MountEntry* found = nullptr;
    for (const MountEntry& entry : entries_) {
        if (entry.mountPoint == mountPoint)
            found = &entry;
    }
    return found;
}

QString MountTable::resolvedPath(const QString& path, Error* error)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    {
        // Whole path first, so that ".." after a symlink goes where the kernel would go.
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(absolute).constData(), resolved))
            return QFile::decodeName(resolved);
    }
    QString existing = QDir::cleanPath(absolute);
    QStringList tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(existing).constData(), resolved)) {
            QString result = QFile::decodeName(resolved);
            for (const QString& component : tail)
                result += (result.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + component;
            return result;
        }
        const int err = errno;
        if ((err != ENOENT && err != ENOTDIR) || existing == QLatin1String("/")) {
            fail(error, posixError(err, QStringLiteral("Could not resolve %1").arg(path)));
            return QString();
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        tail.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

} // namespace platform
