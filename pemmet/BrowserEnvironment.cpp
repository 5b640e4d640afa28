#include "pemmet/BrowserEnvironment.h"

#include "pemmet/PathHelpers.h"

#include "platform/system/SmallFileReader.h"
#include "platform/system/UserDirectories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

ComVantorel_PemmetBrowserEnvironment ComVantorel_PemmetBrowserEnvironment::current()
{
    return forPaths(platform::XdgPaths());
}

ComVantorel_PemmetBrowserEnvironment ComVantorel_PemmetBrowserEnvironment::forPaths(const platform::XdgPaths& paths)
{
    using Kind = platform::UserDirectories::Kind;
    const platform::UserDirectories userDirectories(paths);
    ComVantorel_PemmetBrowserEnvironment environment;
    environment.home = paths.home();
    environment.configHome = paths.configHome();
    environment.desktopDirectory = userDirectories.directory(Kind::Desktop);
    environment.downloadDirectory = userDirectories.directory(Kind::Download);
    environment.dataDirs = paths.dataSearchPath();
    environment.executableSearchPath = paths.executableSearchPath();
    const QString tmp = paths.environment().value(QStringLiteral("TMPDIR"));
    environment.temporaryDirectory = QDir::isAbsolutePath(tmp) ? QDir::cleanPath(tmp) : QStringLiteral("/tmp");
    return environment;
}

bool ComVantorel_PemmetBrowserEnvironment::hasApplication(const QStringList& desktopIds, const QStringList& programs) const
{
    for (const QString& dataDir : dataDirs) {
        for (const QString& id : desktopIds) {
            if (QFileInfo(dataDir + QStringLiteral("/applications/") + id).isFile())
                return true;
        }
    }
    for (const QString& folder : executableSearchPath) {
        for (const QString& program : programs) {
            const QString path = folder + QLatin1Char('/') + program;
            if (QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0)
                return true;
        }
    }
    return false;
}

std::optional<QByteArray> ComVantorel_PemmetBrowserEnvironment::readSettingsFile(const QString& path) const
{
    QByteArray contents;
    if (!platform::SmallFileReader::read(path, maxSettingsFileBytes, &contents, nullptr))
        return std::nullopt;
    return contents;
}

bool pemmetIsSinglePathComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QStringList pemmetDownloadSources(const QStringList& downloadChain, const QString& page)
{
    const bool hasPage = !page.isEmpty() && page.size() <= maxSourceAddressLength;
    QStringList sources;
    for (const QString& address : downloadChain) {
        if (address.isEmpty() || address.size() > maxSourceAddressLength || sources.contains(address))
            continue;
        if (hasPage && address == page)
            continue;
        sources.append(address);
    }
    if (hasPage)
        sources.append(page);
    return sources;
}

QStringList pemmetSourcesFromProfiles(
    const QString& filePath, const QStringList& profiles,
    const std::function<QStringList(const QString& profile, const QStringList& targetPaths)>& sourcesInProfile)
{
    if (filePath.isEmpty())
        return {};
    QStringList targets{pemmetStandardizedPath(filePath)};
    const QString resolved = pemmetStringByResolvingSymlinksInPath(filePath);
    if (!targets.contains(resolved))
        targets.append(resolved);
    for (const QString& profile : profiles) {
        const QStringList sources = sourcesInProfile(profile, targets);
        if (!sources.isEmpty())
            return sources;
    }
    return {};
}
