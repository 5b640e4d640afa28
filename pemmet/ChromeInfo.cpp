#include "pemmet/ChromeInfo.h"

#include "pemmet/BrowserDatabaseCopy.h"
#include "pemmet/Logging.h"
#include "pemmet/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// "Local State" is another program's file: only this many profiles of it are looked at.
constexpr qsizetype maxProfilesPerRoot = 64;
// Redirect chains are short; a longer one is cut here.
constexpr int maxChainLength = 64;

const QLatin1String defaultProfileName("Default");

// Every download, newest first.
const char* const downloadsQuery =
    "SELECT id, target_path, current_path, tab_url, referrer, site_url FROM downloads ORDER BY id DESC";

const char* const chainQuery =
    "SELECT url FROM downloads_url_chains WHERE id = ?1 ORDER BY chain_index";

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

// root/name when `name` is one safe component naming an existing folder.
std::optional<QString> profileFolder(const QString& root, const QString& name)
{
    if (!pemmetIsSinglePathComponent(name))
        return std::nullopt;
    const QString folder = root + QLatin1Char('/') + name;
    return isFolder(folder) ? std::optional<QString>(folder) : std::nullopt;
}

} // namespace

ComVantorel_PemmetChromeInfo::ComVantorel_PemmetChromeInfo() : ComVantorel_PemmetChromeInfo(Environment::current()) {}

ComVantorel_PemmetChromeInfo::ComVantorel_PemmetChromeInfo(Environment environment)
    : ComVantorel_PemmetChromeInfo(environment, defaultUserDataRoots(environment))
{
}

ComVantorel_PemmetChromeInfo::ComVantorel_PemmetChromeInfo(Environment environment, QStringList userDataRoots)
    : environment_(std::move(environment)), userDataRoots_(std::move(userDataRoots))
{
}

QStringList ComVantorel_PemmetChromeInfo::defaultUserDataRoots(const Environment& environment)
{
    const QString& home = environment.home;
    return {
        environment.configHome + QStringLiteral("/google-chrome"),
        environment.configHome + QStringLiteral("/chromium"),
        home + QStringLiteral("/.var/app/com.google.Chrome/config/google-chrome"),
        home + QStringLiteral("/.var/app/org.chromium.Chromium/config/chromium"),
        home + QStringLiteral("/snap/chromium/common/chromium"),
    };
}

std::optional<QJsonObject> ComVantorel_PemmetChromeInfo::readJsonObject(const QString& path) const
{
    const std::optional<QByteArray> text = environment_.readSettingsFile(path);
    if (!text)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        PemmetLog(QStringLiteral("DEBUG: Could not parse browser settings %1: %2").arg(path, parseError.errorString()));
        return std::nullopt;
    }
    return document.object();
}

ComVantorel_PemmetChromeInfo::Root ComVantorel_PemmetChromeInfo::readRoot(const QString& root) const
{
    Root answer;
    if (!isFolder(root))
        return answer;
    const QJsonObject profile =
        readJsonObject(root + QStringLiteral("/Local State")).value_or(QJsonObject()).value(QLatin1String("profile")).toObject();

    answer.preferred = profileFolder(root, profile.value(QLatin1String("last_used")).toString());
    if (!answer.preferred)
        answer.preferred = profileFolder(root, defaultProfileName);
    if (answer.preferred)
        answer.profiles.append(*answer.preferred);

    QStringList names{defaultProfileName};
    names += profile.value(QLatin1String("info_cache")).toObject().keys();
    for (const QString& name : names) {
        if (answer.profiles.size() >= maxProfilesPerRoot)
            break;
        const std::optional<QString> folder = profileFolder(root, name);
        if (folder && !answer.profiles.contains(*folder))
            answer.profiles.append(*folder);
    }
    return answer;
}

QStringList ComVantorel_PemmetChromeInfo::profileFolders() const
{
    QStringList folders;
    for (const QString& root : userDataRoots_) {
        for (const QString& profile : readRoot(root).profiles) {
            if (!folders.contains(profile))
                folders.append(profile);
        }
    }
    return folders;
}

std::optional<QString> ComVantorel_PemmetChromeInfo::defaultProfileFolder() const
{
    for (const QString& root : userDataRoots_) {
        // Taking the member out of the temporary by move keeps GCC's
        // optimiser from a false "used uninitialized" warning.
        auto answer = readRoot(root);
        if (answer.preferred)
            return std::move(answer.preferred);
    }
    return std::nullopt;
}

bool ComVantorel_PemmetChromeInfo::isInstalled() const
{
    if (defaultProfileFolder())
        return true;
    return environment_.hasApplication(
        {QStringLiteral("google-chrome.desktop"), QStringLiteral("com.google.Chrome.desktop"),
         QStringLiteral("chromium.desktop"), QStringLiteral("chromium-browser.desktop"),
         QStringLiteral("org.chromium.Chromium.desktop"), QStringLiteral("chromium_chromium.desktop")},
        {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"), QStringLiteral("chromium"),
         QStringLiteral("chromium-browser")});
}

std::optional<QString> ComVantorel_PemmetChromeInfo::downloadDirectory() const
{
    const std::optional<QString> profile = defaultProfileFolder();
    if (!profile)
        return std::nullopt;
    const QJsonObject preferences = readJsonObject(*profile + QStringLiteral("/Preferences")).value_or(QJsonObject());
    const QString chosen =
        preferences.value(QLatin1String("download")).toObject().value(QLatin1String("default_directory")).toString();
    if (QDir::isAbsolutePath(chosen) && !chosen.contains(QChar(0)))
        return QDir::cleanPath(chosen);
    if (environment_.downloadDirectory.isEmpty())
        return std::nullopt;
    return environment_.downloadDirectory;
}

QStringList ComVantorel_PemmetChromeInfo::sourcesForFile(const QString& filePath) const
{
    return pemmetSourcesFromProfiles(filePath, profileFolders(), [this](const QString& profile, const QStringList& targets) {
        return sourcesInProfile(profile, targets);
    });
}

QStringList ComVantorel_PemmetChromeInfo::sourcesInProfile(const QString& profile, const QStringList& targetPaths) const
{
    platform::Error error;
    const std::unique_ptr<ComVantorel_PemmetBrowserDatabaseCopy> history = ComVantorel_PemmetBrowserDatabaseCopy::open(
        profile + QStringLiteral("/History"), environment_.temporaryDirectory,
        {environment_.maxDatabaseBytes, environment_.maxDatabaseSteps}, &error);
    if (!history) {
        PemmetLog(QStringLiteral("DEBUG: Could not copy browser history of %1: %2").arg(profile, error.toString()));
        return {};
    }
    const auto matches = [&](const QString& path) {
        return !path.isEmpty() && targetPaths.contains(pemmetStandardizedPath(path));
    };
    QString downloadId, page;
    const bool read = history->forEachRow(downloadsQuery, {}, [&](const QStringList& row) {
        if (!matches(row.at(1)) && !matches(row.at(2)))
            return true;
        downloadId = row.at(0);
        for (int column : {3, 4, 5}) { // tab_url, referrer, site_url
            if (page.isEmpty())
                page = row.at(column);
        }
        return false;
    }, &error);
    if (!read) {
        PemmetLog(QStringLiteral("DEBUG: Could not read browser history of %1: %2").arg(profile, error.toString()));
        return {};
    }
    if (downloadId.isEmpty())
        return {};
    QStringList chain;
    // A history without chains still knows the page.
    history->forEachRow(chainQuery, {downloadId}, [&](const QStringList& row) {
        chain.append(row.at(0));
        return chain.size() < maxChainLength;
    }, nullptr);
    return pemmetDownloadSources(chain, page);
}
