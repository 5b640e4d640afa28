#include "platform/system/UserDirectories.h"

#include "platform/system/SmallFileReader.h"

#include <QDir>
#include <QRegularExpression>

namespace platform {

namespace {

constexpr qint64 maxFileSize = 64 * 1024;

// The text between double quotes, with backslash escapes resolved; false for
// an unterminated quote.
bool readQuoted(const QString& text, QString* value)
{
    value->clear();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            return true;
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            value->append(text.at(++i));
        else
            value->append(c);
    }
    return false;
}

// A value as the file writes it, made absolute; "" when it is neither below
// $HOME nor absolute.
QString resolveValue(const QString& raw, const QString& home)
{
    static const QLatin1String homeVariable("$HOME");
    if (raw.startsWith(homeVariable)) {
        const QString rest = raw.mid(homeVariable.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(home + rest);
        return {};
    }
    return QDir::isAbsolutePath(raw) ? QDir::cleanPath(raw) : QString();
}

} // namespace

UserDirectories::UserDirectories(const XdgPaths& paths) : home_(paths.home())
{
    QByteArray text;
    if (SmallFileReader::read(paths.configHome() + QStringLiteral("/user-dirs.dirs"), maxFileSize, &text, nullptr))
        entries_ = parse(text, home_);
}

QHash<QString, QString> UserDirectories::parse(const QByteArray& text, const QString& home)
{
    static const QRegularExpression keyPattern(QStringLiteral("^XDG_([A-Za-z0-9_]+)_DIR$"));
    QHash<QString, QString> answer;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QRegularExpressionMatch key = keyPattern.match(line.left(equals).trimmed());
        if (!key.hasMatch())
            continue;
        const QString rest = line.mid(equals + 1).trimmed();
        QString raw;
        if (rest.startsWith(QLatin1Char('"'))) {
            if (!readQuoted(rest, &raw))
                continue;
        } else {
            raw = rest.section(QLatin1Char(' '), 0, 0);
        }
        const QString path = resolveValue(raw, home);
        if (!path.isEmpty())
            answer.insert(key.captured(1), path); // the file is shell: a later line wins
    }
    return answer;
}

QString UserDirectories::directory(Kind kind) const
{
    const QString recorded = entries_.value(keyName(kind));
    return recorded.isEmpty() ? QDir::cleanPath(home_ + QLatin1Char('/') + defaultFolderName(kind)) : recorded;
}

QString UserDirectories::keyName(Kind kind)
{
    switch (kind) {
    case Kind::Desktop: return QStringLiteral("DESKTOP");
    case Kind::Download: return QStringLiteral("DOWNLOAD");
    case Kind::Templates: return QStringLiteral("TEMPLATES");
    case Kind::PublicShare: return QStringLiteral("PUBLICSHARE");
    case Kind::Documents: return QStringLiteral("DOCUMENTS");
    case Kind::Music: return QStringLiteral("MUSIC");
    case Kind::Pictures: return QStringLiteral("PICTURES");
    case Kind::Videos: return QStringLiteral("VIDEOS");
    }
    return {};
}

QString UserDirectories::defaultFolderName(Kind kind)
{
    switch (kind) {
    case Kind::Desktop: return QStringLiteral("Desktop");
    case Kind::Download: return QStringLiteral("Downloads");
    case Kind::Templates: return QStringLiteral("Templates");
    case Kind::PublicShare: return QStringLiteral("Public");
    case Kind::Documents: return QStringLiteral("Documents");
    case Kind::Music: return QStringLiteral("Music");
    case Kind::Pictures: return QStringLiteral("Pictures");
    case Kind::Videos: return QStringLiteral("Videos");
    }
    return {};
}

} // namespace platform
