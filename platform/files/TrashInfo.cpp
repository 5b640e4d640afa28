#include "platform/files/TrashInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

namespace platform {

namespace {

Error infoError(const QString& why)
{
    return Error{QStringLiteral("Trash"), 1, QStringLiteral("Invalid trash info file: %1").arg(why)};
}

bool hasOnlyPlainComponents(const QString& path)
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return false;
    for (const QString& component : components) {
        if (component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

QByteArray TrashInfo::escapePath(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding("/");
}

QString TrashInfo::unescapePath(const QByteArray& escaped)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(escaped));
}

QByteArray TrashInfo::formatDate(Date date)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(date.toUnixTime()), Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

std::optional<Date> TrashInfo::parseDate(const QByteArray& text)
{
    // ISO 8601 without a zone is local time, as written; a zone, if another
    // program added one, is honoured.
    const QDateTime dateTime = QDateTime::fromString(QString::fromLatin1(text.trimmed()), Qt::ISODate);
    if (!dateTime.isValid())
        return std::nullopt;
    return Date::fromUnixTime(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QByteArray TrashInfo::toData() const
{
    QByteArray data = QByteArrayLiteral("[Trash Info]\nPath=") + escapePath(path_) + '\n';
    if (deletionDate_)
        data += QByteArrayLiteral("DeletionDate=") + formatDate(*deletionDate_) + '\n';
    return data;
}

std::optional<TrashInfo> TrashInfo::parse(const QByteArray& data, Error* error)
{
    if (data.size() > maximumSize) {
        fail(error, infoError(QStringLiteral("larger than %1 bytes").arg(maximumSize)));
        return std::nullopt;
    }
    bool sawGroup = false;
    bool inGroup = false;
    std::optional<QByteArray> escapedPath;
    TrashInfo info;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Path" && !escapedPath)
            escapedPath = value;
        else if (key == "DeletionDate" && !info.deletionDate_)
            info.deletionDate_ = parseDate(value);
    }
    if (!sawGroup) {
        fail(error, infoError(QStringLiteral("no [Trash Info] group")));
        return std::nullopt;
    }
    if (!escapedPath) {
        fail(error, infoError(QStringLiteral("no Path")));
        return std::nullopt;
    }
    const QByteArray raw = QByteArray::fromPercentEncoding(*escapedPath);
    info.path_ = QFile::decodeName(raw);
    if (raw.contains('\0') || !hasOnlyPlainComponents(info.path_)) {
        fail(error, infoError(QStringLiteral("unusable Path \"%1\"").arg(QString::fromLatin1(*escapedPath))));
        return std::nullopt;
    }
    return info;
}

QString TrashInfo::originalPath(const QString& topDirectory, Error* error) const
{
    if (path_.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path_);
    if (topDirectory.isEmpty()) {
        fail(error, infoError(QStringLiteral("relative Path \"%1\" in the home Trash").arg(path_)));
        return QString();
    }
    return QDir::cleanPath(topDirectory + QLatin1Char('/') + path_);
}

} // namespace platform
