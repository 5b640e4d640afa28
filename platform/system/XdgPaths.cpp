#include "platform/system/XdgPaths.h"

#include "platform/system/UserAccount.h"

#include <QDir>

namespace platform {

namespace {

// Only absolute paths count; cleaning drops a trailing "/" and "." parts.
QString absoluteOrEmpty(const QString& path)
{
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

QStringList absoluteEntries(const QString& list)
{
    QStringList answer;
    for (const QString& part : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = absoluteOrEmpty(part);
        if (!path.isEmpty() && !answer.contains(path))
            answer.append(path);
    }
    return answer;
}

} // namespace

XdgPaths::XdgPaths() : XdgPaths(QProcessEnvironment::systemEnvironment()) {}

XdgPaths::XdgPaths(QProcessEnvironment environment) : environment_(std::move(environment))
{
    home_ = absoluteOrEmpty(environment_.value(QStringLiteral("HOME")));
    if (home_.isEmpty())
        home_ = absoluteOrEmpty(UserAccount::databaseHomeDirectory());
    if (home_.isEmpty())
        home_ = QStringLiteral("/");
}

QString XdgPaths::singleDirectory(const char* variable, const QString& fallbackBelowHome) const
{
    const QString value = absoluteOrEmpty(environment_.value(QLatin1String(variable)));
    return value.isEmpty() ? QDir::cleanPath(home_ + QLatin1Char('/') + fallbackBelowHome) : value;
}

QStringList XdgPaths::directoryList(const char* variable, const QStringList& fallback) const
{
    const QStringList value = absoluteEntries(environment_.value(QLatin1String(variable)));
    return value.isEmpty() ? fallback : value;
}

QString XdgPaths::dataHome() const
{
    return singleDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString XdgPaths::configHome() const
{
    return singleDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString XdgPaths::stateHome() const
{
    return singleDirectory("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString XdgPaths::cacheHome() const
{
    return singleDirectory("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QStringList XdgPaths::dataDirs() const
{
    return directoryList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList XdgPaths::configDirs() const
{
    return directoryList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList XdgPaths::dataSearchPath() const
{
    QStringList answer{dataHome()};
    for (const QString& dir : dataDirs())
        if (!answer.contains(dir))
            answer.append(dir);
    return answer;
}

QStringList XdgPaths::configSearchPath() const
{
    QStringList answer{configHome()};
    for (const QString& dir : configDirs())
        if (!answer.contains(dir))
            answer.append(dir);
    return answer;
}

QStringList XdgPaths::currentDesktops() const
{
    QStringList answer;
    const QString value = environment_.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    for (const QString& name : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The name becomes part of a file name; anything that could leave the
        // folder is not a desktop name.
        const QString lower = name.trimmed().toLower();
        if (!lower.isEmpty() && !lower.contains(QLatin1Char('/')) && !lower.startsWith(QLatin1Char('.')) &&
            !answer.contains(lower))
            answer.append(lower);
    }
    return answer;
}

QStringList XdgPaths::executableSearchPath() const
{
    return absoluteEntries(environment_.value(QStringLiteral("PATH")));
}

} // namespace platform
