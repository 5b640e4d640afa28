#include "pemmet/SystemVersion.h"

#include <QFile>

namespace {

// os-release is a few hundred bytes; anything far larger is not one.
constexpr qint64 maxOsReleaseSize = 64 * 1024;

QString unquoted(QString value)
{
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
        // Inside double quotes a backslash escapes the next character.
        QString plain;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size())
                ++i;
            plain.append(value.at(i));
        }
        return plain;
    }
    return value;
}

} // namespace

QString ComVantorel_PemmetSystemVersion::osReleaseValue(const QByteArray& contents, const QString& key)
{
    const QString prefix = key + QLatin1Char('=');
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(prefix))
            return unquoted(line.mid(prefix.size()).trimmed());
    }
    return QString();
}

QString ComVantorel_PemmetSystemVersion::versionFromOsReleaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return osReleaseValue(file.read(maxOsReleaseSize), QStringLiteral("VERSION_ID"));
}

QString ComVantorel_PemmetSystemVersion::runningVersion()
{
    static const QString version = [] {
        const QString path = QFile::exists(osReleasePath) ? osReleasePath : fallbackOsReleasePath;
        return versionFromOsReleaseFile(path);
    }();
    return version;
}
