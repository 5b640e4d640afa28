#include "pemmet/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <climits>
#include <cstdlib>

namespace {

std::optional<QString> realPath(const QString& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return std::nullopt;
    return QFile::decodeName(buffer);
}

QString joined(const QString& directory, const QString& rest)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + rest : directory + QLatin1Char('/') + rest;
}

} // namespace

QString pemmetStandardizedPath(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

bool pemmetIsDescendantOfPath(const QString& path, const QString& ancestor)
{
    return pemmetPathFromAncestor(path, ancestor).has_value();
}

std::optional<QString> pemmetPathFromAncestor(const QString& path, const QString& ancestor)
{
    if (path.isEmpty() || ancestor.isEmpty())
        return std::nullopt;
    const QString p = pemmetStandardizedPath(path);
    const QString a = pemmetStandardizedPath(ancestor);
    if (p == a)
        return QString(QLatin1String(""));
    if (a == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/')) ? std::optional<QString>(p.mid(1)) : std::nullopt;
    if (p.size() > a.size() && p.startsWith(a) && p.at(a.size()) == QLatin1Char('/'))
        return p.mid(a.size() + 1);
    return std::nullopt;
}

QString pemmetBasenameWithPath(const QString& path)
{
    const QString standardized = pemmetStandardizedPath(path);
    const QString name = standardized.mid(standardized.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

int pemmetDirectoryDepthWithRange(const QString& path, qsizetype location, qsizetype length)
{
    if (location < 0 || length <= 0 || location >= path.size())
        return 0;
    const QString part = path.mid(location, length);
    return static_cast<int>(part.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

QString pemmetStringByResolvingSymlinksInPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return pemmetStandardizedPath(path);
    if (const std::optional<QString> whole = realPath(path))
        return *whole;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    for (qsizetype i = 0; i < components.size(); ++i) {
        const std::optional<QString> next = realPath(joined(resolved, components.at(i)));
        if (!next)
            return pemmetStandardizedPath(joined(resolved, components.mid(i).join(QLatin1Char('/'))));
        resolved = *next;
    }
    return resolved;
}
