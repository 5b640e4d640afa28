#include "model/files/OperaDownloadFolder.h"

#include "model/files/ClientSettings.h"

#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"

#include "platform/files/NativePath.h"

#include <QJsonValue>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString desktopId = QStringLiteral("opera.desktop");

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

} // namespace

std::shared_ptr<ComVantorel_FerloOperaDownloadFolder> ComVantorel_FerloOperaDownloadFolder::make()
{
    if (!clientEnvironment().hasApplication({desktopId}, {QStringLiteral("opera")}))
        return nullptr;
    auto folder = std::make_shared<ComVantorel_FerloOperaDownloadFolder>();
    folder->readPreferences();
    return folder->path_.isEmpty() ? nullptr : folder;
}

QString ComVantorel_FerloOperaDownloadFolder::preferencesPath(const ComVantorel_PemmetBrowserEnvironment& environment)
{
    return environment.configHome + QStringLiteral("/opera/Preferences");
}

QString ComVantorel_FerloOperaDownloadFolder::downloadFolder(const QJsonObject& preferences, const QString& home)
{
    const QJsonValue value =
        preferences.value(QStringLiteral("download")).toObject().value(QStringLiteral("default_directory"));
    QString stored = value.toString();
    const QString usersPrefix = QStringLiteral("{Users}");
    if (stored.startsWith(usersPrefix))
        stored = home + QLatin1Char('/') + stored.mid(usersPrefix.size());
    const QString folder = ComVantorel_FerloClientSettings::folderPath(stored);
    bool isDirectory = false;
    if (folder.isEmpty() || !pemmetThreadSafeManager().pemmetFileExistsAtPath(folder, &isDirectory, true)
        || !isDirectory)
        return QString();
    return folder;
}

ComVantorel_FerloOperaDownloadFolder::ComVantorel_FerloOperaDownloadFolder() = default;

QString ComVantorel_FerloOperaDownloadFolder::path() const
{
    readPreferences();
    return path_;
}

void ComVantorel_FerloOperaDownloadFolder::readPreferences() const
{
    const ComVantorel_PemmetBrowserEnvironment environment = clientEnvironment();
    const QString file = preferencesPath(environment);
    struct stat info {};
    if (::stat(platform::NativePath::encode(file).constData(), &info) != 0) {
        const platform::Error error = platform::posixError(errno, file);
        debugLog(QStringLiteral("DEBUG: Could not get attributes for Opera preferences file %1: %2")
                     .arg(file, error.description));
        return;
    }
    const platform::FileVersion stamp = platform::FileVersion::ofAttributes(info);
    if (lastRead_ == stamp)
        return;
    lastRead_ = stamp;
    platform::Error error;
    const auto data = ComVantorel_FerloClientSettings::read(environment, file, &error);
    if (!data) {
        debugLog(QStringLiteral("DEBUG: Could not read Opera preferences file: %1").arg(error.description));
        return;
    }
    QString problem;
    const auto preferences = ComVantorel_FerloClientSettings::parseObject(*data, &problem);
    if (!preferences) {
        debugLog(QStringLiteral("DEBUG: Could not parse Opera preferences file: %1").arg(problem));
        return;
    }
    path_ = downloadFolder(*preferences, environment.home);
}

QString ComVantorel_FerloOperaDownloadFolder::makeIcon() const
{
    return applicationIcon({desktopId}, QStringLiteral("opera"));
}
