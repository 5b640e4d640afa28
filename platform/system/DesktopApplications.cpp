#include "platform/system/DesktopApplications.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

// A folder with more entries than this is not a real applications folder; the
// cap keeps a hostile tree from costing unbounded time and memory.
constexpr qsizetype maxEntriesPerFolder = 20000;

} // namespace

DesktopApplications::Roots DesktopApplications::rootsFor(const XdgPaths& paths)
{
    return Roots{paths.dataSearchPath(), paths.configSearchPath(), paths.currentDesktops(),
                 paths.executableSearchPath(), DesktopKeyFile::messagesLocale(paths.environment())};
}

DesktopApplications::DesktopApplications() : DesktopApplications(rootsFor(XdgPaths())) {}

DesktopApplications::DesktopApplications(Roots roots) : roots_(std::move(roots))
{
    refresh();
}

void DesktopApplications::refresh()
{
    installed_.clear();
    byId_.clear();
    lists_.clear();
    QHash<QString, bool> seen;
    for (qsizetype i = 0; i < roots_.dataDirs.size(); ++i)
        scanFolder(i, &seen);
    for (const Location& location : listLocations()) {
        std::optional<DesktopKeyFile> file = DesktopKeyFile::load(location.path, nullptr);
        if (file)
            lists_.append(List{MimeAppsList(*file, location.desktopSpecific), location.firstDataDir});
    }
}

void DesktopApplications::scanFolder(qsizetype dataDir, QHash<QString, bool>* seen)
{
    const QString root = roots_.dataDirs.at(dataDir) + QStringLiteral("/applications");
    // Symbolic links to entries are followed, links to folders are not (no loops).
    QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext() && paths.size() < maxEntriesPerFolder)
        paths.append(it.next());
    std::sort(paths.begin(), paths.end());

    for (const QString& path : paths) {
        const QString id = DesktopEntry::idForPath(root, path);
        if (id.isEmpty() || seen->contains(id))
            continue;
        std::optional<DesktopEntry> entry = DesktopEntry::load(path, id, nullptr);
        if (!entry)
            continue; // a broken copy does not hide a sound one further down
        seen->insert(id, true);
        if (!isUsable(*entry))
            continue;
        QStringList types;
        for (const QString& type : entry->mimeTypes())
            types.append(MimeAppsList::canonicalMimeType(type));
        byId_.insert(id, installed_.size());
        installed_.append(Installed{std::move(*entry), dataDir, types});
    }
}

bool DesktopApplications::isUsable(const DesktopEntry& entry) const
{
    if (!entry.isApplication() || entry.isHidden())
        return false;
    if (entry.exec().isEmpty() && !entry.dbusActivatable())
        return false;
    const QString tryExec = entry.tryExec();
    if (tryExec.isEmpty())
        return true;
    if (QFileInfo(tryExec).isAbsolute()) {
        const QFileInfo program(tryExec);
        return program.isFile() && program.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec, roots_.executableSearchPath).isEmpty();
}

QList<DesktopApplications::Location> DesktopApplications::listLocations() const
{
    QList<Location> locations;
    auto addFolder = [&](const QString& folder, qsizetype firstDataDir) {
        for (const QString& desktop : roots_.desktops)
            locations.append({folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"), true, firstDataDir});
        locations.append({folder + QStringLiteral("/mimeapps.list"), false, firstDataDir});
    };
    for (const QString& dir : roots_.configDirs)
        addFolder(dir, 0);
    for (qsizetype i = 0; i < roots_.dataDirs.size(); ++i)
        addFolder(roots_.dataDirs.at(i) + QStringLiteral("/applications"), i);
    return locations;
}

QStringList DesktopApplications::mimeAppsListPaths() const
{
    QStringList paths;
    for (const Location& location : listLocations())
        paths.append(location.path);
    return paths;
}

std::optional<DesktopEntry> DesktopApplications::entry(const QString& id) const
{
    const qsizetype index = byId_.value(id, -1);
    if (index < 0)
        return std::nullopt;
    return installed_.at(index).entry;
}

std::optional<DesktopEntry> DesktopApplications::entryForName(const QString& name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Installed& app : installed_) {
        const DesktopEntry& e = app.entry;
        QString bareId = e.id();
        bareId.chop(int(qstrlen(".desktop")));
        if (e.name().compare(wanted, Qt::CaseInsensitive) == 0 ||
            e.name(roots_.locale).compare(wanted, Qt::CaseInsensitive) == 0 ||
            bareId.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    }
    return std::nullopt;
}

QList<DesktopEntry> DesktopApplications::applications() const
{
    QList<DesktopEntry> answer;
    for (const Installed& app : installed_)
        answer.append(app.entry);
    return answer;
}

bool DesktopApplications::isBlocked(const QString& id, const QList<QPair<QString, qsizetype>>& removed) const
{
    const qsizetype index = byId_.value(id, -1);
    if (index < 0)
        return true;
    for (const auto& [removedId, firstDataDir] : removed)
        if (removedId == id && installed_.at(index).dataDir >= firstDataDir)
            return true;
    return false;
}

QStringList DesktopApplications::associatedIds(const QString& canonicalType) const
{
    QStringList ids;
    QList<QPair<QString, qsizetype>> removed;
    auto add = [&](const QString& id) {
        if (!ids.contains(id) && !isBlocked(id, removed))
            ids.append(id);
    };
    for (const List& list : lists_) {
        for (const QString& id : list.list.defaults(canonicalType))
            add(id);
        for (const QString& id : list.list.added(canonicalType)) {
            const qsizetype index = byId_.value(id, -1);
            if (index >= 0 && installed_.at(index).dataDir >= list.firstDataDir)
                add(id);
        }
        for (const QString& id : list.list.removed(canonicalType))
            removed.append({id, list.firstDataDir});
    }
    for (const Installed& app : installed_)
        if (app.mimeTypes.contains(canonicalType))
            add(app.entry.id());
    return ids;
}

QList<DesktopEntry> DesktopApplications::applicationsForMimeType(const QString& mimeType) const
{
    QList<DesktopEntry> answer;
    for (const QString& id : associatedIds(MimeAppsList::canonicalMimeType(mimeType)))
        answer.append(installed_.at(byId_.value(id)).entry);
    return answer;
}

QStringList DesktopApplications::mimeTypes(const QString& id) const
{
    const qsizetype index = byId_.value(id, -1);
    if (index < 0)
        return {};
    QStringList candidates = installed_.at(index).mimeTypes;
    for (const List& list : lists_)
        for (const QString& type : list.list.namedTypes())
            if (!candidates.contains(type))
                candidates.append(type);
    QStringList answer;
    for (const QString& type : candidates)
        if (associatedIds(type).contains(id))
            answer.append(type);
    return answer;
}

std::optional<DesktopEntry> DesktopApplications::defaultForExactType(const QString& canonicalType) const
{
    for (const List& list : lists_)
        for (const QString& id : list.list.defaults(canonicalType))
            if (byId_.contains(id))
                return installed_.at(byId_.value(id)).entry;
    const QStringList associated = associatedIds(canonicalType);
    if (associated.isEmpty())
        return std::nullopt;
    return installed_.at(byId_.value(associated.first())).entry;
}

std::optional<DesktopEntry> DesktopApplications::defaultApplication(const QString& mimeType) const
{
    const QString canonical = MimeAppsList::canonicalMimeType(mimeType);
    QStringList types{canonical};
    types.append(QMimeDatabase().mimeTypeForName(canonical).allAncestors());
    for (const QString& type : types)
        if (std::optional<DesktopEntry> found = defaultForExactType(type))
            return found;
    return std::nullopt;
}

} // namespace platform
