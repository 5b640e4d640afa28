#include "pemmet/FirefoxInfo.h"

#include "pemmet/BrowserDatabaseCopy.h"
#include "pemmet/FileURL.h"
#include "pemmet/FirefoxPreferences.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"
#include "platform/system/DesktopKeyFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// profiles.ini is another program's file: a root listing more profiles than
// anyone keeps is read only this far.
constexpr qsizetype maxProfilesPerRoot = 64;

const QLatin1String destinationAnnotation("downloads/destinationFileURI");
// The visit type Firefox gives the visit of a downloaded address.
const QLatin1String downloadVisitType("7");

// The annotated downloads, newest first.
const char* const downloadsQuery =
    "SELECT p.id, p.url, a.content FROM moz_annos a"
    " JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id"
    " JOIN moz_places p ON p.id = a.place_id"
    " WHERE n.name = ?1 ORDER BY a.id DESC";

// The page whose visit led to the latest download visit of a place.
const char* const referringPageQuery =
    "SELECT r.url FROM moz_historyvisits v"
    " JOIN moz_historyvisits f ON f.id = v.from_visit"
    " JOIN moz_places r ON r.id = f.place_id"
    " WHERE v.place_id = ?1 AND v.visit_type = ?2"
    " ORDER BY v.visit_date DESC, v.id DESC LIMIT 1";

// A profile path of profiles.ini as a folder, or none when it would leave the
// root or is not a path at all.
std::optional<QString> profilePath(const QString& root, const QString& path, bool isRelative)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    if (!isRelative)
        return QDir::isAbsolutePath(path) ? std::optional<QString>(QDir::cleanPath(path)) : std::nullopt;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty() || path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& component : components) {
        if (!pemmetIsSinglePathComponent(component))
            return std::nullopt;
    }
    return QDir::cleanPath(root + QLatin1Char('/') + components.join(QLatin1Char('/')));
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

} // namespace

ComVantorel_PemmetFirefoxInfo::ComVantorel_PemmetFirefoxInfo() : ComVantorel_PemmetFirefoxInfo(Environment::current()) {}

ComVantorel_PemmetFirefoxInfo::ComVantorel_PemmetFirefoxInfo(Environment environment)
    : ComVantorel_PemmetFirefoxInfo(environment, defaultProfileRoots(environment.home))
{
}

ComVantorel_PemmetFirefoxInfo::ComVantorel_PemmetFirefoxInfo(Environment environment, QStringList profileRoots)
    : environment_(std::move(environment)), profileRoots_(std::move(profileRoots))
{
}

QStringList ComVantorel_PemmetFirefoxInfo::defaultProfileRoots(const QString& home)
{
    return {
        home + QStringLiteral("/.mozilla/firefox"),
        home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
        home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
    };
}

ComVantorel_PemmetFirefoxInfo::Root ComVantorel_PemmetFirefoxInfo::readRoot(const QString& root) const
{
    Root answer;
    const std::optional<QByteArray> text = environment_.readSettingsFile(root + QStringLiteral("/profiles.ini"));
    if (!text)
        return answer;
    const platform::DesktopKeyFile ini = platform::DesktopKeyFile::parse(*text);

    QHash<QString, QString> folderForListedPath; // Path= as written -> folder
    QStringList installDefaults, markedDefaults;
    for (const QString& group : ini.groups()) {
        if (group.startsWith(QLatin1String("Install"))) {
            installDefaults.append(ini.rawValue(group, QStringLiteral("Default")));
            continue;
        }
        if (!group.startsWith(QLatin1String("Profile")) || answer.profiles.size() >= maxProfilesPerRoot)
            continue;
        const QString path = ini.rawValue(group, QStringLiteral("Path"));
        const QString relative = ini.rawValue(group, QStringLiteral("IsRelative"));
        const bool isRelative = relative == QLatin1String("1") || (relative.isEmpty() && !QDir::isAbsolutePath(path));
        const std::optional<QString> folder = profilePath(root, path, isRelative);
        if (!folder || !isFolder(*folder) || answer.profiles.contains(*folder))
            continue;
        folderForListedPath.insert(path, *folder);
        answer.profiles.append(*folder);
        if (ini.rawValue(group, QStringLiteral("Default")) == QLatin1String("1"))
            markedDefaults.append(*folder);
    }

    // An install's Default= names a profile by its Path=; one not listed is
    // taken as a path of its own.
    for (const QString& path : installDefaults) {
        std::optional<QString> folder = folderForListedPath.value(path);
        if (!folderForListedPath.contains(path))
            folder = profilePath(root, path, !QDir::isAbsolutePath(path));
        if (folder && isFolder(*folder)) {
            answer.preferred = folder;
            break;
        }
    }
    if (!answer.preferred && !markedDefaults.isEmpty())
        answer.preferred = markedDefaults.first();
    if (!answer.preferred && !answer.profiles.isEmpty())
        answer.preferred = answer.profiles.first();
    return answer;
}

QStringList ComVantorel_PemmetFirefoxInfo::profileFolders() const
{
    QStringList folders;
    for (const QString& root : profileRoots_) {
        const Root found = readRoot(root);
        if (found.preferred && !folders.contains(*found.preferred))
            folders.append(*found.preferred);
        for (const QString& profile : found.profiles) {
            if (!folders.contains(profile))
                folders.append(profile);
        }
    }
    return folders;
}

std::optional<QString> ComVantorel_PemmetFirefoxInfo::defaultProfileFolder() const
{
    for (const QString& root : profileRoots_) {
        // Taking the member out of the temporary by move keeps GCC's
        // optimiser from a false "used uninitialized" warning.
        auto answer = readRoot(root);
        if (answer.preferred)
            return std::move(answer.preferred);
    }
    return std::nullopt;
}

bool ComVantorel_PemmetFirefoxInfo::isInstalled() const
{
    if (defaultProfileFolder())
        return true;
    return environment_.hasApplication(
        {QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop"),
         QStringLiteral("org.mozilla.firefox.desktop"), QStringLiteral("firefox_firefox.desktop")},
        {QStringLiteral("firefox"), QStringLiteral("firefox-esr")});
}

std::optional<QString> ComVantorel_PemmetFirefoxInfo::downloadDirectory() const
{
    const std::optional<QString> profile = defaultProfileFolder();
    if (!profile)
        return std::nullopt;
    ComVantorel_PemmetFirefoxPreferences preferences;
    for (const char* name : {"prefs.js", "user.js"}) {
        if (const std::optional<QByteArray> text =
                environment_.readSettingsFile(*profile + QLatin1Char('/') + QLatin1String(name)))
            preferences.merge(*text);
    }
    const platform::Value useDownloadDir = preferences.value(QStringLiteral("browser.download.useDownloadDir"));
    if (useDownloadDir.isBool() && !useDownloadDir.toBool())
        return std::nullopt;

    const platform::Value folderList = preferences.value(QStringLiteral("browser.download.folderList"));
    QString folder = environment_.downloadDirectory;
    if (folderList.isInteger() && folderList.toInteger() == 0) {
        folder = environment_.desktopDirectory;
    } else if (folderList.isInteger() && folderList.toInteger() == 2) {
        const platform::Value chosen = preferences.value(QStringLiteral("browser.download.dir"));
        const QString path = chosen.isString() ? chosen.toString() : QString();
        if (QDir::isAbsolutePath(path) && isFolder(path))
            folder = QDir::cleanPath(path);
    }
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QStringList ComVantorel_PemmetFirefoxInfo::sourcesForFile(const QString& filePath) const
{
    return pemmetSourcesFromProfiles(filePath, profileFolders(), [this](const QString& profile, const QStringList& targets) {
        return sourcesInProfile(profile, targets);
    });
}

QStringList ComVantorel_PemmetFirefoxInfo::sourcesInProfile(const QString& profile, const QStringList& targetPaths) const
{
    platform::Error error;
    const std::unique_ptr<ComVantorel_PemmetBrowserDatabaseCopy> history = ComVantorel_PemmetBrowserDatabaseCopy::open(
        profile + QStringLiteral("/places.sqlite"), environment_.temporaryDirectory,
        {environment_.maxDatabaseBytes, environment_.maxDatabaseSteps}, &error);
    if (!history) {
        PemmetLog(QStringLiteral("DEBUG: Could not copy Firefox history of %1: %2").arg(profile, error.toString()));
        return {};
    }
    QString placeId, address;
    const bool read = history->forEachRow(downloadsQuery, {destinationAnnotation}, [&](const QStringList& row) {
        const std::optional<QString> destination = ComVantorel_PemmetFileURL::localPath(row.at(2));
        if (!destination || !targetPaths.contains(*destination))
            return true;
        placeId = row.at(0);
        address = row.at(1);
        return false;
    }, &error);
    if (!read) {
        PemmetLog(QStringLiteral("DEBUG: Could not read Firefox history of %1: %2").arg(profile, error.toString()));
        return {};
    }
    if (address.isEmpty())
        return {};
    QString page;
    // Without visits (a damaged or trimmed history) the download's own address still answers.
    history->forEachRow(referringPageQuery, {placeId, downloadVisitType}, [&](const QStringList& row) {
        page = row.at(0);
        return false;
    }, nullptr);
    return pemmetDownloadSources({address}, page);
}
