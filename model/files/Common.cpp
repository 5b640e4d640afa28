#include "model/files/Common.h"

#include "model/files/Folder.h"

#include "pemmet/Logging.h"
#include "pemmet/StringHelpers.h"
#include "pemmet/SystemInfo.h"
#include "pemmet/Unit.h"

#include "platform/core/PreferenceDomain.h"
#include "platform/files/LockFile.h"
#include "platform/files/NativePath.h"
#include "platform/ipc/DBusServer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <charconv>
#include <cmath>
#include <mutex>

using platform::Bundle;
using platform::Value;

namespace {

// What the class keeps for the life of the process.
struct CommonState {
    std::mutex mutex;
    std::optional<Bundle> bundleOverride;
    QString workerOverride;
    QHash<QString, QString> images; // "ferlo-<name>" -> image reference
    QString icon;
    std::optional<QDBusConnection> bus;
    QHash<QString, std::shared_ptr<platform::PreferenceDomain>> domains; // by file path
};

CommonState& state()
{
    static CommonState s;
    return s;
}

std::shared_ptr<const ComVantorel_PemmetSystemInfo> systemInfo()
{
    return ComVantorel_PemmetSystemInfo::sharedInstance();
}

// The bundle that holds this code, found once.
const std::optional<Bundle>& ownBundle()
{
    static const std::optional<Bundle> bundle =
        Bundle::bundleForAddress(reinterpret_cast<const void*>(&ComVantorel_FerloCommon::ferloBundle));
    return bundle;
}

QString auxiliaryExecutable(const QString& name)
{
    const std::optional<Bundle> bundle = ComVantorel_FerloCommon::ferloBundle();
    return bundle ? bundle->pathForAuxiliaryExecutable(name) : QString();
}

QString infoString(const char* key)
{
    const std::optional<Bundle> bundle = ComVantorel_FerloCommon::ferloBundle();
    return bundle ? bundle->objectForInfoDictionaryKey(QLatin1String(key)).toString() : QString();
}

std::optional<Bundle> helperBundle()
{
    const QString path = ComVantorel_FerloCommon::ferloHelperPath();
    return path.isEmpty() ? std::nullopt : Bundle::bundleWithPath(path);
}

QString identifierOr(const std::optional<Bundle>& bundle, const QString& fallback)
{
    const QString identifier = bundle ? bundle->bundleIdentifier() : QString();
    return identifier.isEmpty() ? fallback : identifier;
}

QString preferencesFilePath(const QString& domainName)
{
    return systemInfo()->userPreferencesDirectory() + QLatin1Char('/') + domainName + QStringLiteral(".plist");
}

// The number a string begins with, as the platform's string-to-double reads
// it: leading white space skipped, 0 when no number begins the string.
double leadingNumber(const QString& text)
{
    QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    double result = 0.0;
    const auto [end, status] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), result);
    (void)end;
    return status == std::errc() ? result : 0.0;
}

} // namespace

// ---- The bundle and what it carries ----------------------------------------

std::optional<Bundle> ComVantorel_FerloCommon::ferloBundle()
{
    {
        CommonState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.bundleOverride)
            return s.bundleOverride;
    }
    return ownBundle();
}

void ComVantorel_FerloCommon::setFerloBundle(std::optional<Bundle> bundle)
{
    CommonState& s = state();
    std::lock_guard lock(s.mutex);
    s.bundleOverride = std::move(bundle);
}

QString ComVantorel_FerloCommon::folderwatchPath()
{
    {
        CommonState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.workerOverride.isEmpty())
            return s.workerOverride;
    }
    return auxiliaryExecutable(QStringLiteral("ferloworker"));
}

void ComVantorel_FerloCommon::setFolderwatchPath(const QString& path)
{
    CommonState& s = state();
    std::lock_guard lock(s.mutex);
    s.workerOverride = path;
}

QString ComVantorel_FerloCommon::restarterPath() { return auxiliaryExecutable(QStringLiteral("ferlorestarter")); }

QString ComVantorel_FerloCommon::importerPath() { return auxiliaryExecutable(QStringLiteral("ferloimporter")); }

QString ComVantorel_FerloCommon::ferloHelperPath() { return auxiliaryExecutable(QStringLiteral("FerloHelper.app")); }

QString ComVantorel_FerloCommon::ferloVersion() { return infoString(Bundle::shortVersionKey); }

QString ComVantorel_FerloCommon::ferloBuildNumber() { return infoString(Bundle::versionKey); }

QString ComVantorel_FerloCommon::ferloStockRulesPath()
{
    const std::optional<Bundle> bundle = ferloBundle();
    return bundle ? bundle->pathForResource(QStringLiteral("Sample Rules.ferlorules")) : QString();
}

QUrl ComVantorel_FerloCommon::helpAnchorUrl(const QString& anchor)
{
    const std::optional<Bundle> bundle = ferloBundle();
    if (!bundle)
        return QUrl();
    const QString book = bundle->pathForResource(infoString(Bundle::helpBookNameKey));
    const QString startPage = book + QStringLiteral("/index.html");
    if (book.isEmpty() || !QFileInfo(startPage).isFile())
        return QUrl();
    QUrl url = QUrl::fromLocalFile(startPage);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

QString ComVantorel_FerloCommon::ferloImageNamed(const QString& name)
{
    const QString key = QStringLiteral("ferlo-") + name;
    CommonState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (const auto found = s.images.constFind(key); found != s.images.cend())
            return *found;
    }
    const std::optional<Bundle> bundle = ferloBundle();
    const QString path = bundle ? bundle->pathForImageResource(name) : QString();
    if (!path.isEmpty()) {
        std::lock_guard lock(s.mutex);
        s.images.insert(key, path);
    }
    return path;
}

QString ComVantorel_FerloCommon::ferloIcon()
{
    CommonState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.icon.isEmpty())
            return s.icon;
    }
    const std::optional<Bundle> helper = helperBundle();
    const QString path = helper ? helper->pathForImageResource(QStringLiteral("Ferlo")) : QString();
    if (!path.isEmpty()) {
        std::lock_guard lock(s.mutex);
        s.icon = path;
    }
    return path;
}

// ---- Paths -----------------------------------------------------------------

QString ComVantorel_FerloCommon::ferloApplicationSupportPath()
{
    return systemInfo()->userApplicationSupportDirectory() + QStringLiteral("/Ferlo");
}

QString ComVantorel_FerloCommon::ferloCachesPath()
{
    return systemInfo()->userCachesDirectory() + QStringLiteral("/Ferlo");
}

QString ComVantorel_FerloCommon::ferloPreferencesFilePath()
{
    return preferencesFilePath(identifierOr(ferloBundle(), preferencesDomainName));
}

QString ComVantorel_FerloCommon::ferloHelperPreferencesFilePath()
{
    return preferencesFilePath(identifierOr(helperBundle(), helperPreferencesDomainName));
}

QString ComVantorel_FerloCommon::ferloLogFolder() { return systemInfo()->userLogsDirectory() + QStringLiteral("/Ferlo"); }

QString ComVantorel_FerloCommon::ferloLogFilePath() { return ferloLogFolder() + QStringLiteral("/Ferlo.log"); }

QString ComVantorel_FerloCommon::ferloOldLogFilePath() { return ferloLogFolder() + QStringLiteral("/Ferlo.prev.log"); }

QString ComVantorel_FerloCommon::dbPathForFolderIdentifier(const QString& identifier)
{
    if (!platform::NativePath::isSingleComponent(platform::NativePath::encode(identifier)))
        return QString();
    return ferloApplicationSupportPath() + QLatin1Char('/') + identifier + QStringLiteral(".ferlodb");
}

QString ComVantorel_FerloCommon::dbPathForFolder(const ComVantorel_FerloFolder& folder)
{
    return dbPathForFolderIdentifier(folder.identifier());
}

QString ComVantorel_FerloCommon::ferloSharedPath()
{
    return systemInfo()->sharedUserDirectory() + QStringLiteral("/Ferlo-shared");
}

// ---- Lock files ---------------------------------------------------------------

int ComVantorel_FerloCommon::lockFileAtPath(const QString& path, bool block)
{
    platform::LockFile lock =
        platform::LockFile::lockPath(path, block ? platform::LockFile::Wait::Yes : platform::LockFile::Wait::No, nullptr);
    return lock.isLocked() ? lock.release() : -1;
}

// ---- The helper's servers ----------------------------------------------------------

QDBusConnection ComVantorel_FerloCommon::busConnection()
{
    {
        CommonState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.bus)
            return *s.bus;
    }
    return QDBusConnection::sessionBus();
}

void ComVantorel_FerloCommon::setBusConnection(std::optional<QDBusConnection> connection)
{
    CommonState& s = state();
    std::lock_guard lock(s.mutex);
    s.bus = std::move(connection);
}

std::optional<platform::DBusProxy> ComVantorel_FerloCommon::helperProxy()
{
    const QDBusConnection bus = busConnection();
    if (!bus.isConnected() || !platform::DBusServer::isNameOwned(bus, helperServerName))
        return std::nullopt;
    return platform::DBusProxy(helperServerName, helperObjectPath, helperInterfaceName, bus, helperCallTimeoutMs);
}

void ComVantorel_FerloCommon::runWatcherOnFolderWithIdentifier(const QString& identifier)
{
    if (const std::optional<platform::DBusProxy> proxy = helperProxy())
        proxy->send(QStringLiteral("runForFolderWithIdentifier"), {identifier});
}

void ComVantorel_FerloCommon::runWatcherOnFolder(const ComVantorel_FerloFolder& folder)
{
    runWatcherOnFolderWithIdentifier(folder.identifier());
}

// ---- Preferences -------------------------------------------------------------------

std::shared_ptr<platform::PreferenceDomain> ComVantorel_FerloCommon::preferences()
{
    return preferenceDomain(preferencesDomainName);
}

std::shared_ptr<platform::PreferenceDomain> ComVantorel_FerloCommon::preferenceDomain(const QString& name)
{
    const QString directory = systemInfo()->userPreferencesDirectory();
    const QString key = directory + QLatin1Char('/') + name;
    CommonState& s = state();
    std::lock_guard lock(s.mutex);
    std::shared_ptr<platform::PreferenceDomain>& domain = s.domains[key];
    if (!domain)
        domain = std::make_shared<platform::PreferenceDomain>(name, directory);
    return domain;
}

QString ComVantorel_FerloCommon::omtoolPath()
{
    const QString path = preferences()->stringValue(omToolPathKey);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString ComVantorel_FerloCommon::uuid()
{
    const std::shared_ptr<platform::PreferenceDomain> domain =
        preferenceDomain(identifierOr(ferloBundle(), preferencesDomainName));
    QString identifier = domain->stringValue(uuidKey);
    if (!identifier.isEmpty())
        return identifier;

    // Two programs starting at once must not each store an identifier of
    // their own: the second to get the lock finds the first one's.
    QDir().mkpath(QFileInfo(domain->filePath()).absolutePath());
    platform::Error error;
    const platform::LockFile lock = platform::LockFile::lockPath(domain->filePath(), platform::LockFile::Wait::Yes, &error);
    if (!lock.isLocked())
        PemmetLog(QStringLiteral("Could not lock the preferences to store the installation identifier: %1")
                      .arg(error.description));
    domain->synchronize();
    identifier = domain->stringValue(uuidKey);
    if (!identifier.isEmpty())
        return identifier;
    identifier = PemmetGenerateUUIDString();
    if (!domain->setValue(uuidKey, identifier, &error))
        PemmetLog(QStringLiteral("Could not store the installation identifier: %1").arg(error.description));
    domain->synchronize();
    return identifier;
}

double ComVantorel_FerloCommon::scanIntervalForValue(const Value& value)
{
    double seconds = 0.0;
    if (value.isString())
        seconds = leadingNumber(value.toString());
    else if (value.isNumber())
        seconds = value.toReal();
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : defaultScanInterval;
}

double ComVantorel_FerloCommon::scanInterval()
{
    static const double interval = [] {
        const double seconds = scanIntervalForValue(preferences()->value(folderScanIntervalKey));
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Using scan interval: %1").arg(seconds, 0, 'f', 6));
        return seconds;
    }();
    return interval;
}

// ---- Units and kinds -----------------------------------------------------------------

quint64 ComVantorel_FerloCommon::convertBinaryDataCapacityValueToSI(quint64 value)
{
    if (value == 0)
        return 0;
    const auto& binary = ComVantorel_PemmetUnit::binaryDataCapacityUnits();
    const auto& decimal = ComVantorel_PemmetUnit::dataCapacityUnits();
    for (std::size_t i = std::min(binary.size(), decimal.size()); i-- > 0;) {
        const auto scale = static_cast<quint64>(binary[i]->scale());
        if (scale != 0 && value % scale == 0)
            return value / scale * static_cast<quint64>(decimal[i]->scale());
    }
    return value;
}

std::shared_ptr<ComVantorel_PemmetUnit> ComVantorel_FerloCommon::diskPercentageUnit()
{
    static const auto unit = std::make_shared<ComVantorel_PemmetUnit>(
        QStringLiteral("diskPercentageDimension"), QStringLiteral("percent of disk capacity"),
        QStringLiteral("percent of disk capacity"), QStringLiteral("% of disk capacity"), 0.01);
    return unit;
}

QString ComVantorel_FerloCommon::ferloKindFromUTI(const QString& typeIdentifier)
{
    // One identifier, compared exactly: no walk up the type tree.
    return ferloKindForTypeTree(QStringList{typeIdentifier});
}

QString ComVantorel_FerloCommon::ferloKindForTypeTree(const QStringList& typeIdentifiers)
{
    static const std::pair<const char*, const char*> table[] = {
        {"com.adobe.pdf", "PDF"},
        {"com.apple.application", "Application"},
        {"public.disk-image", "Disk Image"},
        {"public.archive", "Archive"},
        {"public.presentation", "Presentation"},
        {"public.movie", "Movie"},
        {"public.audio", "Music"},
        {"public.image", "Image"},
        {"com.apple.alias-file", "Alias"},
        {"public.text", "Text"},
        {"public.folder", "Folder"},
        {"public.content", "Document"},
    };
    for (const auto& [identifier, kind] : table)
        if (typeIdentifiers.contains(QLatin1String(identifier)))
            return QString::fromLatin1(kind);
    return QString();
}
