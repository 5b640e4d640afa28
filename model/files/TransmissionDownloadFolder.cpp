#include "model/files/TransmissionDownloadFolder.h"

#include "model/files/ClientSettings.h"

#include "pemmet/Logging.h"

#include <QJsonValue>

namespace {

const QStringList desktopIds{QStringLiteral("transmission-gtk.desktop"), QStringLiteral("transmission-qt.desktop")};

} // namespace

std::shared_ptr<ComVantorel_FerloTransmissionDownloadFolder> ComVantorel_FerloTransmissionDownloadFolder::make()
{
    const ComVantorel_PemmetBrowserEnvironment environment = clientEnvironment();
    const QStringList programs{QStringLiteral("transmission-gtk"), QStringLiteral("transmission-qt"),
                               QStringLiteral("transmission-daemon")};
    if (!environment.hasApplication(desktopIds, programs))
        return nullptr;
    const QString folderPath =
        ComVantorel_FerloClientSettings::firstFolder(settingsPaths(environment), [&](const QString& settingsPath) {
            QString problem;
            const auto settings = ComVantorel_FerloClientSettings::readObject(environment, settingsPath, &problem);
            if (!settings && pemmetDebugOn())
                PemmetLog(QStringLiteral("DEBUG: Could not read Transmission settings file %1: %2")
                              .arg(settingsPath, problem));
            return settings ? finishedDownloadFolder(*settings) : QString();
        });
    if (folderPath.isEmpty())
        return nullptr;
    auto folder = std::make_shared<ComVantorel_FerloTransmissionDownloadFolder>();
    folder->path_ = folderPath;
    return folder;
}

QStringList ComVantorel_FerloTransmissionDownloadFolder::settingsPaths(
    const ComVantorel_PemmetBrowserEnvironment& environment)
{
    return {environment.configHome + QStringLiteral("/transmission/settings.json"),
            environment.configHome + QStringLiteral("/transmission-daemon/settings.json")};
}

QString ComVantorel_FerloTransmissionDownloadFolder::finishedDownloadFolder(const QJsonObject& settings)
{
    const QJsonValue download = settings.value(QStringLiteral("download-dir"));
    const QJsonValue incomplete = settings.value(QStringLiteral("incomplete-dir"));
    const QJsonValue enabled = settings.value(QStringLiteral("incomplete-dir-enabled"));
    if (!download.isString() || !incomplete.isString() || !enabled.isBool() || !enabled.toBool())
        return QString();
    const QString downloadPath = ComVantorel_FerloClientSettings::folderPath(download.toString());
    const QString incompletePath = ComVantorel_FerloClientSettings::folderPath(incomplete.toString());
    if (downloadPath.isEmpty() || incomplete.toString().isEmpty() || incompletePath == downloadPath)
        return QString();
    return downloadPath;
}

ComVantorel_FerloTransmissionDownloadFolder::ComVantorel_FerloTransmissionDownloadFolder() = default;

QString ComVantorel_FerloTransmissionDownloadFolder::makeIcon() const
{
    return applicationIcon(desktopIds, QStringLiteral("transmission"));
}
