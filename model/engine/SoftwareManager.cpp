/*
 * Answers whether and where an application is installed, finds the files that belong to one, and
 * records and reads uninstall events. What an item is and what it is called comes from the static
 * methods of ComVantorel_FerloSoftwareIdentity; those identifiers and names then feed
 * ComVantorel_FerloSupportFileSearch. A sweep can start from an item on disk, filling a log entry
 * on request, or from such a log entry, using only what it recorded. XDG paths and Trash folders
 * come from the shared ComVantorel_PemmetSystemInfo, settings from ComVantorel_FerloCommon. Log
 * reads and writes are passed on to log().
 */
#include "model/engine/SoftwareManager.h"

#include "model/engine/SupportFileSearch.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/UserAccount.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Compared ignoring case in associatedFilesForSoftwareAtPath: software with one of these
// identifiers gets an empty result, so the program does not list its own files.
const QStringList ownIdentifiers{QStringLiteral("com.vantorel.Ferlo"), QStringLiteral("com.vantorel.FerloHelper")};
const QString systemFlatpakExports = QStringLiteral("/var/lib/flatpak/exports/share");

const platform::XdgPaths& xdgPaths()
{
    return ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths();
}

// The XDG data folders with the Flatpak exports, whose "applications"
// folders hold the installed application entries.
platform::DesktopApplications installedApplications()
{
    platform::DesktopApplications::Roots roots = platform::DesktopApplications::rootsFor(xdgPaths());
    for (const QString& exports : {xdgPaths().dataHome() + QStringLiteral("/flatpak/exports/share"), systemFlatpakExports})
        if (!roots.dataDirs.contains(exports))
            roots.dataDirs.append(exports);
    return platform::DesktopApplications(roots);
}

// Plain concatenation: the tail has to bring its own leading slash.
QStringList appendedToEach(const QStringList& folders, const QString& tail)
{
    QStringList joined;
    for (const QString& folder : folders)
        joined.append(folder + tail);
    return joined;
}

// Accepts a single string or a list, treating the string as a list of one. Items that are not
// strings or do not start with "/" are dropped: of "/mnt/Backup", "Backup" and 5 only the first
// remains.
QStringList absolutePathsOf(const platform::Value& value)
{
    QStringList paths;
    const platform::Array list = value.isString() ? platform::Array{value} : value.toArray();
    for (const platform::Value& item : list)
        if (item.isString() && item.toString().startsWith(QLatin1Char('/')))
            paths.append(pemmetStandardizedPath(item.toString()));
    return paths;
}

QByteArray iconFileBytes(const QString& path)
{
    QFile file(path);
    // A missing file has size 0 and ends here, as does an empty one. An icon over the limit is
    // refused, not cut short, since part of an image would be of no use.
    if (file.size() <= 0 || file.size() > ComVantorel_FerloUninstallLog::maxIconBytes
        || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The read is capped as well, in case the file has grown since its size was taken.
    return file.read(ComVantorel_FerloUninstallLog::maxIconBytes);
}

} // namespace

// The instance is created on the first call; the language guarantees that this happens once even
// when threads race for it.
ComVantorel_FerloSoftwareManager& ComVantorel_FerloSoftwareManager::sharedInstance()
{
    static ComVantorel_FerloSoftwareManager manager;
    return manager;
}

bool ComVantorel_FerloSoftwareManager::isApplication(const QString& pathOrName) const
{
    return ComVantorel_FerloSoftwareIdentity::isApplication(pathOrName);
}

// No value means that the item is not an application at all, which callers must keep apart from a
// list of folders. A bare name is judged by its suffix alone, so the bare name of an application
// folder gives no value.
std::optional<QStringList> ComVantorel_FerloSoftwareManager::installDirectoriesForSoftware(const QString& pathOrName) const
{
    using Kind = ComVantorel_FerloSoftwareIdentity::Kind;
    const QString home = xdgPaths().home();
    switch (ComVantorel_FerloSoftwareIdentity::kindOfSoftware(pathOrName)) {
    case Kind::DesktopEntry:
        return appendedToEach(xdgPaths().dataSearchPath()
                                  + QStringList{xdgPaths().dataHome() + QStringLiteral("/flatpak/exports/share"),
                                                systemFlatpakExports},
                              QStringLiteral("/applications"));
    case Kind::AppImage:
    case Kind::ApplicationFolder:
        return QStringList{home + QStringLiteral("/Applications"), home + QStringLiteral("/AppImages"),
                           home + QStringLiteral("/.local/bin"), QStringLiteral("/opt")};
    case Kind::None:
        break;
    }
    return std::nullopt;
}

QStringList ComVantorel_FerloSoftwareManager::excludedDirectories() const
{
    const std::shared_ptr<platform::PreferenceDomain> preferences = ComVantorel_FerloCommon::preferences();
    const platform::Value ignored = preferences ? preferences->value(QStringLiteral("IgnoredBackupDirs")) : platform::Value();
    // An unexpected type is only logged; the Trash folders below are excluded whatever the setting
    // holds.
    if (!ignored.isNull() && !ignored.isString() && !ignored.isArray())
        PemmetLog(QStringLiteral("DEBUG: IgnoredBackupDirs default not a known type."));
    QStringList excluded = absolutePathsOf(ignored);
    for (const QString& trashFiles : ComVantorel_PemmetSystemInfo::sharedInstance()->trashDirectories())
        excluded.append(QFileInfo(trashFiles).path());
    return excluded;
}

// The order of the locations is the order of preference. The path is returned in its standardized
// form, the same form that is compared with the excluded folders.
std::optional<QString> ComVantorel_FerloSoftwareManager::firstAcceptable(const QStringList& locations,
                                                                         const QStringList& excluded) const
{
    for (const QString& location : locations) {
        const QString path = pemmetStandardizedPath(location);
        const auto below = [&](const QString& folder) { return pemmetIsDescendantOfPath(path, folder); };
        if (std::any_of(excluded.begin(), excluded.end(), below)) {
            PemmetLog(QStringLiteral("DEBUG: Install location %1 is in the Trash or a backup directory. "
                                     "Considering it uninstalled.").arg(path));
            // An excluded copy does not settle the matter: a later location may still hold a
            // usable one.
            continue;
        }
        return path;
    }
    return std::nullopt;
}

// Gathers possible locations from the most to the least specific: the entry with the same file
// name, entries found by name, then a file or folder of the same name in the install directories.
// All hits are collected before firstAcceptable chooses, so that one in the Trash does not hide
// another. An AppImage may thus be reported at the path of a desktop entry that carries its name.
std::optional<QString> ComVantorel_FerloSoftwareManager::installedLocationForSoftware(const QString& pathOrName) const
{
    const std::optional<QStringList> installDirectories = installDirectoriesForSoftware(pathOrName);
    if (!installDirectories)
        return std::nullopt;
    const QString fileName = QFileInfo(pathOrName).fileName();
    QStringList candidates{ComVantorel_FerloSoftwareIdentity::softwareStem(fileName)};
    // Only an absolute path can be read for further names; a bare file name is looked up by its
    // stem alone. For "/tmp/Writer-2.1.AppImage" this adds "Writer" to "Writer-2.1".
    if (pathOrName.startsWith(QLatin1Char('/')))
        candidates += ComVantorel_FerloSoftwareIdentity::namesForSoftware(pathOrName);

    QStringList locations;
    const platform::DesktopApplications applications = installedApplications();
    if (fileName.endsWith(QLatin1String(".desktop")))
        if (const std::optional<platform::DesktopEntry> entry = applications.entry(fileName))
            locations.append(entry->filePath());
    for (const QString& name : candidates)
        if (const std::optional<platform::DesktopEntry> entry = applications.entryForName(name))
            locations.append(entry->filePath());
    // Desktop entries were already looked up by file name above; for them the directory list only
    // served to show that the item is an application.
    if (!fileName.endsWith(QLatin1String(".desktop")))
        for (const QString& folder : *installDirectories)
            if (QFileInfo::exists(folder + QLatin1Char('/') + fileName))
                locations.append(folder + QLatin1Char('/') + fileName);
    return firstAcceptable(locations, excludedDirectories());
}

bool ComVantorel_FerloSoftwareManager::isInstalled(const QString& pathOrName) const
{
    const std::optional<QString> location = installedLocationForSoftware(pathOrName);
    if (location)
        PemmetLog(QStringLiteral("DEBUG: Application already installed at: %1").arg(*location));
    return location.has_value();
}

// Uses the first entry by file name, which need not be the main entry that namesForSoftware picks.
// Without a usable Name the stem serves, so "Writer-2.1.AppImage" is shown as "Writer-2.1".
QString ComVantorel_FerloSoftwareManager::displayNameForSoftware(const QString& path)
{
    const QList<platform::DesktopEntry> entries = ComVantorel_FerloSoftwareIdentity::desktopEntriesOf(path);
    if (!entries.isEmpty() && !entries.first().name().isEmpty())
        return entries.first().name();
    return ComVantorel_FerloSoftwareIdentity::softwareStem(QFileInfo(path).fileName());
}

// The icon value is either an absolute path, read directly, or a name to look up. An AppImage has
// no entries and therefore gives no icon.
QByteArray ComVantorel_FerloSoftwareManager::iconDataForSoftware(const QString& path)
{
    const QList<platform::DesktopEntry> entries = ComVantorel_FerloSoftwareIdentity::desktopEntriesOf(path);
    const QString icon = entries.isEmpty() ? QString() : entries.first().icon();
    if (icon.isEmpty())
        return QByteArray();
    if (icon.startsWith(QLatin1Char('/')))
        return iconFileBytes(icon);
    // The name becomes part of a path, so one for which reducedComponent returns nothing is not
    // looked up.
    if (!ComVantorel_FerloUninstallLog::reducedComponent(icon).isEmpty()) {
        // The first readable file wins. Data folders take precedence over sizes, and within one
        // data folder pixmaps is tried right after 128x128, before the smaller sizes. "writer" is
        // first sought as "icons/hicolor/128x128/apps/writer.png"; a file that is empty or over
        // the limit is passed over.
        for (const QString& data : xdgPaths().dataSearchPath())
            for (const QString& size : {QStringLiteral("128x128"), QStringLiteral("64x64"), QStringLiteral("48x48")})
                for (const QString& folder : {data + QStringLiteral("/icons/hicolor/") + size + QStringLiteral("/apps"),
                                              data + QStringLiteral("/pixmaps")}) {
                    const QByteArray bytes = iconFileBytes(folder + QLatin1Char('/') + icon + QStringLiteral(".png"));
                    if (!bytes.isEmpty())
                        return bytes;
                }
    }
    return QByteArray();
}

// Reads the display name and icon from the item itself, so it has to run while the software is
// still at `path`. The keys for principal name, names and identifiers are read back by
// associatedFilesForUninstallLogEntry and must stay the same in both places.
platform::Dictionary ComVantorel_FerloSoftwareManager::uninstallLogEntryForSoftware(const QString& path,
                                                                                  const QStringList& identifiers,
                                                                                  const QStringList& names)
{
    const auto array = [](const QStringList& strings) {
        return platform::Array(std::vector<platform::Value>(strings.begin(), strings.end()));
    };
    platform::Dictionary entry{{QStringLiteral("Event Type"), 0},
                               {QStringLiteral("User"), platform::UserAccount::userName()},
                               {QStringLiteral("Date"), platform::Clock::currentDate()},
                               {QStringLiteral("App Principal Name"), QFileInfo(path).fileName()},
                               {QStringLiteral("App Names"), array(names)},
                               {QStringLiteral("Identifiers"), array(identifiers)},
                               {QStringLiteral("App Display Name"), displayNameForSoftware(path)}};
    const std::shared_ptr<platform::PreferenceDomain> preferences = ComVantorel_FerloCommon::preferences();
    // Without a preference domain icons stay enabled.
    const bool iconsDisabled = preferences && preferences->boolValue(QStringLiteral("DisableUninstallLogIcons"));
    const QByteArray icon = iconsDisabled ? QByteArray() : iconDataForSoftware(path);
    // The key is left out when there is no icon, so readers must expect it to be absent.
    if (!icon.isEmpty())
        entry.setValue(QStringLiteral("App Icon"), icon);
    return entry;
}

// Identifiers come first because they decide whether the sweep goes on at all. When it stops
// there, `logEntry` is left untouched; otherwise it is filled before the search, even if the
// search then finds nothing. Pass null when no log entry is wanted.
QList<FerloAppSweepEntryPtr> ComVantorel_FerloSoftwareManager::associatedFilesForSoftwareAtPath(
    const QString& path, std::optional<platform::Dictionary>* logEntry)
{
    // Timed in two steps for the debug log: the entries that make up the
    // software with their identifiers, then the names they give.
    PemmetTiming timing = PemmetStartTiming();
    const QStringList identifiers = ComVantorel_FerloSoftwareIdentity::identifiersForSoftware(path);
    if (std::any_of(identifiers.begin(), identifiers.end(),
                    [](const QString& id) { return ownIdentifiers.contains(id, Qt::CaseInsensitive); }))
        return {};
    PemmetLog(QStringLiteral("DEBUG: App Sweep timing results for %1.").arg(path));
    PemmetDLogTiming(timing, QStringLiteral("Main bundle search time"));
    timing = PemmetStartTiming();
    const QStringList names = ComVantorel_FerloSoftwareIdentity::namesForSoftware(path);
    PemmetDLogTiming(timing, QStringLiteral("Subsidiary bundle search time"));
    if (logEntry)
        *logEntry = uninstallLogEntryForSoftware(path, identifiers, names);
    // Where the software was before it went to the Trash, for the autostart
    // entries that still name that place.
    QStringList originalPaths;
    platform::Error error;
    // The error is not looked at: an empty answer simply means that the search gets no original
    // path.
    const QString original = ComVantorel_PemmetSystemInfo::sharedInstance()->trash().originalPath(path, &error);
    if (!original.isEmpty())
        originalPaths.append(original);
    ComVantorel_FerloSupportFileSearch search(ComVantorel_FerloSupportFileSearch::Locations::current());
    return search.search(path, identifiers, names, originalPaths);
}

// Works from the recorded strings, so the software itself may be long gone. The search receives a
// bare file name where the other sweep passes a full path, and no original paths.
QList<FerloAppSweepEntryPtr> ComVantorel_FerloSoftwareManager::associatedFilesForUninstallLogEntry(
    const platform::Dictionary& entry)
{
    // An entry that cannot be sanitized yields no files; from here on only the cleaned copy is
    // read, not `entry`.
    const std::optional<platform::Dictionary> clean = ComVantorel_FerloUninstallLog::sanitizedEntry(entry);
    if (!clean)
        return {};
    // Only whole identifiers: a bare "org" from a doctored log would claim
    // everything of every "org." program.
    const auto strings = [&](const QString& key) {
        // The validity test applies to identifiers alone, since names such as "Writer" have no
        // dots and would all be dropped by it.
        const bool identifiers = key == QLatin1String("Identifiers");
        QStringList list;
        for (const platform::Value& value : clean->value(key).toArray())
            if (!identifiers || ComVantorel_FerloSoftwareIdentity::isValidIdentifier(value.toString()))
                list.append(value.toString());
        return list;
    };
    ComVantorel_FerloSupportFileSearch search(ComVantorel_FerloSupportFileSearch::Locations::current());
    return search.search(clean->value(QStringLiteral("App Principal Name")).toString(),
                         strings(QStringLiteral("Identifiers")), strings(QStringLiteral("App Names")));
}

// Hands the whole batch to the log in one call and returns its result, so callers have to check
// for false.
bool ComVantorel_FerloSoftwareManager::appendUninstallLogEntries(const platform::Array& entries)
{
    return log().appendEntries(entries);
}

bool ComVantorel_FerloSoftwareManager::appendUninstallLogEntry(const platform::Dictionary& entry)
{
    return log().appendEntry(entry);
}

// The optional is passed through unchanged here and in the two queries below: callers must test
// for a value before reading the list.
std::optional<platform::Array> ComVantorel_FerloSoftwareManager::uninstallLogEntries()
{
    return log().entries();
}

std::optional<platform::Array> ComVantorel_FerloSoftwareManager::uninstallLogEntriesSinceDate(platform::Date date)
{
    return log().entriesSinceDate(date);
}

// Takes no date: which check was the last is left to the log, not to the caller.
std::optional<platform::Array> ComVantorel_FerloSoftwareManager::uninstallLogEntriesSinceLastCheck()
{
    return log().entriesSinceLastCheck();
}

// For callers that need only a yes or no and not the entries themselves.
bool ComVantorel_FerloSoftwareManager::hasUninstallLogEntriesSinceDate(platform::Date date)
{
    return log().hasEntriesSinceDate(date);
}

bool ComVantorel_FerloSoftwareManager::hasUninstallLogEntriesSinceLastCheck()
{
    return log().hasEntriesSinceLastCheck();
}

// Reports nothing back, unlike the append methods, so a caller cannot tell from this call whether
// entries were removed.
void ComVantorel_FerloSoftwareManager::purgeUninstallLogEntries()
{
    log().purgeEntries();
}
