#include "platform/system/DesktopEntry.h"

#include <QDir>

namespace platform {

namespace {

const QString mainGroup = QStringLiteral("Desktop Entry");

} // namespace

std::optional<DesktopEntry> DesktopEntry::load(const QString& path, const QString& id, Error* error)
{
    std::optional<DesktopKeyFile> file = DesktopKeyFile::load(path, error);
    if (!file)
        return std::nullopt;
    return fromKeyFile(std::move(*file), path, id, error);
}

std::optional<DesktopEntry> DesktopEntry::fromKeyFile(DesktopKeyFile file, const QString& path, const QString& id,
                                                      Error* error)
{
    if (!file.hasGroup(mainGroup)) {
        fail(error, Error{QStringLiteral("DesktopEntry"), 2,
                          QStringLiteral("%1 has no [Desktop Entry] group").arg(path)});
        return std::nullopt;
    }
    if (file.string(mainGroup, QStringLiteral("Type")).isEmpty()) {
        fail(error, Error{QStringLiteral("DesktopEntry"), 3, QStringLiteral("%1 has no Type").arg(path)});
        return std::nullopt;
    }
    return DesktopEntry(std::move(file), path, id);
}

QString DesktopEntry::value(const char* key) const
{
    return file_.string(mainGroup, QLatin1String(key));
}

QString DesktopEntry::type() const { return value("Type"); }
bool DesktopEntry::isApplication() const { return type() == QLatin1String("Application"); }
bool DesktopEntry::isHidden() const { return file_.boolean(mainGroup, QStringLiteral("Hidden")); }
bool DesktopEntry::noDisplay() const { return file_.boolean(mainGroup, QStringLiteral("NoDisplay")); }
bool DesktopEntry::terminal() const { return file_.boolean(mainGroup, QStringLiteral("Terminal")); }
bool DesktopEntry::dbusActivatable() const { return file_.boolean(mainGroup, QStringLiteral("DBusActivatable")); }

QString DesktopEntry::name(const QString& locale) const
{
    return file_.localeString(mainGroup, QStringLiteral("Name"), locale);
}

QString DesktopEntry::genericName(const QString& locale) const
{
    return file_.localeString(mainGroup, QStringLiteral("GenericName"), locale);
}

QString DesktopEntry::comment(const QString& locale) const
{
    return file_.localeString(mainGroup, QStringLiteral("Comment"), locale);
}

QString DesktopEntry::icon() const { return value("Icon"); }
QString DesktopEntry::exec() const { return value("Exec"); }
QString DesktopEntry::tryExec() const { return value("TryExec"); }
QString DesktopEntry::workingDirectory() const { return value("Path"); }

QStringList DesktopEntry::mimeTypes() const
{
    QStringList answer;
    for (const QString& type : file_.stringList(mainGroup, QStringLiteral("MimeType"))) {
        const QString trimmed = type.trimmed();
        if (!trimmed.isEmpty())
            answer.append(trimmed);
    }
    return answer;
}

QStringList DesktopEntry::categories() const
{
    return file_.stringList(mainGroup, QStringLiteral("Categories"));
}

bool DesktopEntry::listsMimeType(const QString& mimeType) const
{
    return mimeTypes().contains(mimeType, Qt::CaseInsensitive);
}

QList<QStringList> DesktopEntry::commandLines(const QStringList& paths, const QString& locale, Error* error) const
{
    if (exec().isEmpty()) {
        fail(error, Error{QStringLiteral("DesktopEntry"), 4, QStringLiteral("%1 has no Exec line").arg(path_)});
        return {};
    }
    const std::optional<DesktopExecLine> line = DesktopExecLine::parse(exec(), error);
    if (!line)
        return {};
    return line->commandLines(paths, DesktopExecLine::Context{name(locale), icon(), path_});
}

QString DesktopEntry::idForPath(const QString& root, const QString& path)
{
    const QString base = QDir::cleanPath(root) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(base) || !clean.endsWith(QLatin1String(".desktop")))
        return {};
    QString relative = clean.mid(base.size());
    return relative.replace(QLatin1Char('/'), QLatin1Char('-'));
}

} // namespace platform
