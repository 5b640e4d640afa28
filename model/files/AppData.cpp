#include "model/files/AppData.h"

#include "model/files/DefaultAppData.h"

#include "pemmet/FileAlias.h"
#include "pemmet/SystemInfo.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopKeyFile.h"

#include <QFileInfo>
#include <QHash>

namespace {

const QString aliasKey = QStringLiteral("alias");
const QString desktopSuffix = QStringLiteral(".desktop");
const QString bundleSuffix = QStringLiteral(".app");

bool isDesktopFile(const QString& path) { return path.endsWith(desktopSuffix, Qt::CaseInsensitive); }

// An application bundle copied over from another system ("Preview.app") is
// named without its bundle extension, as users know it; any other file
// name is kept whole.
QString withoutBundleSuffix(const QString& fileName)
{
    return fileName.endsWith(bundleSuffix, Qt::CaseInsensitive) ? fileName.chopped(bundleSuffix.size()) : fileName;
}

const platform::XdgPaths& xdgPaths() { return ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths(); }

QString messagesLocale() { return platform::DesktopKeyFile::messagesLocale(xdgPaths().environment()); }

QString desktopIdForPath(const QString& path)
{
    for (const QString& dataDir : xdgPaths().dataSearchPath()) {
        const QString id = platform::DesktopEntry::idForPath(dataDir + QStringLiteral("/applications"), path);
        if (!id.isEmpty())
            return id;
    }
    return isDesktopFile(path) ? QFileInfo(path).fileName() : QString();
}

std::optional<platform::DesktopEntry> loadEntry(const QString& path, platform::Error* error)
{
    return platform::DesktopEntry::load(path, desktopIdForPath(path), error);
}

platform::Error appError(long long code, const QString& text)
{
    return platform::Error{QStringLiteral("Ferlo"), code, text};
}

} // namespace

std::shared_ptr<ComVantorel_FerloDefaultAppData> ComVantorel_FerloAppData::defaultAppData()
{
    return ComVantorel_FerloDefaultAppData::sharedInstance();
}

std::shared_ptr<ComVantorel_FerloAppData> ComVantorel_FerloAppData::appDataWithPath(const QString& path,
                                                                                    platform::Error* error)
{
    std::shared_ptr<ComVantorel_PemmetFileAlias> alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, error);
    if (!alias)
        return nullptr;
    auto app = std::make_shared<ComVantorel_FerloAppData>();
    app->alias_ = std::move(alias);
    return app;
}

std::shared_ptr<ComVantorel_FerloAppData> ComVantorel_FerloAppData::appDataWithDesktopId(const QString& id,
                                                                                         platform::Error* error)
{
    const platform::DesktopApplications applications(platform::DesktopApplications::rootsFor(xdgPaths()));
    const std::optional<platform::DesktopEntry> entry = applications.entry(id);
    if (!entry) {
        platform::fail(error, appError(1, QStringLiteral("No application with the id %1 is installed.").arg(id)));
        return nullptr;
    }
    return appDataWithPath(entry->filePath(), error);
}

QString ComVantorel_FerloAppData::path() const { return alias_ ? alias_->path() : QString(); }

QString ComVantorel_FerloAppData::name() const
{
    {
        std::lock_guard lock(nameMutex_);
        if (!name_.isEmpty())
            return name_;
    }
    const QString found = nameForPath(path());
    if (found.isEmpty())
        return unknownAppName;
    std::lock_guard lock(nameMutex_);
    if (name_.isEmpty())
        name_ = found;
    return name_;
}

QString ComVantorel_FerloAppData::nameForPath(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    const QString fileName = QFileInfo(path).fileName();
    if (!isDesktopFile(path))
        return withoutBundleSuffix(fileName);
    if (const std::optional<platform::DesktopEntry> entry = loadEntry(path, nullptr)) {
        const QString entryName = entry->name(messagesLocale());
        if (!entryName.isEmpty())
            return entryName;
    }
    return fileName.left(fileName.size() - desktopSuffix.size());
}

QString ComVantorel_FerloAppData::image() const
{
    const QString current = path();
    if (current.isEmpty())
        return QString();
    if (isDesktopFile(current)) {
        if (const std::optional<platform::DesktopEntry> entry = loadEntry(current, nullptr); entry && !entry->icon().isEmpty())
            return entry->icon();
    }
    return genericApplicationImage;
}

QString ComVantorel_FerloAppData::displayContext() const
{
    const QString current = path();
    return current.isEmpty() ? QString() : QFileInfo(QFileInfo(current).path()).fileName();
}

bool ComVantorel_FerloAppData::isValid() const { return !path().isEmpty(); }

QString ComVantorel_FerloAppData::desktopId() const
{
    const QString current = path();
    return current.isEmpty() ? QString() : desktopIdForPath(current);
}

QList<QStringList> ComVantorel_FerloAppData::commandLinesForPaths(const QStringList& paths,
                                                                  platform::Error* error) const
{
    const QString current = path();
    if (current.isEmpty()) {
        platform::fail(error, appError(2, QStringLiteral("The application %1 cannot be found.").arg(name())));
        return {};
    }
    if (!isDesktopFile(current))
        return {QStringList{current} + paths};
    const std::optional<platform::DesktopEntry> entry = loadEntry(current, error);
    if (!entry)
        return {};
    return entry->commandLines(paths, messagesLocale(), error);
}

bool ComVantorel_FerloAppData::isEqual(const platform::Object& other) const
{
    const auto* app = dynamic_cast<const ComVantorel_FerloAppData*>(&other);
    if (!app)
        return false;
    if (app == this)
        return true;
    const QString mine = path();
    return !mine.isEmpty() && mine == app->path();
}

std::size_t ComVantorel_FerloAppData::hash() const { return qHash(path()); }

void ComVantorel_FerloAppData::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    if (alias_)
        coder.encodeObject(aliasKey, platform::Value(alias_));
}

bool ComVantorel_FerloAppData::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!coder.containsValue(aliasKey))
        return true;
    alias_ = coder.decodeObjectOfClasses(aliasKey, {ComVantorel_PemmetFileAlias::archivedClassName()})
                 .as<ComVantorel_PemmetFileAlias>();
    return alias_ != nullptr;
}
