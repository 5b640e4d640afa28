#include "model/files/ClientSettings.h"

#include "model/files/Folder.h"

#include "pemmet/BrowserEnvironment.h"
#include "pemmet/PathHelpers.h"

#include "platform/system/SmallFileReader.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QByteArray> ComVantorel_FerloClientSettings::read(const ComVantorel_PemmetBrowserEnvironment& environment,
                                                               const QString& path, platform::Error* error)
{
    QByteArray data;
    if (!platform::SmallFileReader::read(path, environment.maxSettingsFileBytes, &data, error))
        return std::nullopt;
    return data;
}

std::optional<QJsonObject> ComVantorel_FerloClientSettings::parseObject(const QByteArray& data, QString* problem)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (problem)
            *problem = parseError.errorString() + QStringLiteral(" at offset ") + QString::number(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (problem)
            *problem = QStringLiteral("the settings are not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

std::optional<QJsonObject> ComVantorel_FerloClientSettings::readObject(
    const ComVantorel_PemmetBrowserEnvironment& environment, const QString& path, QString* problem)
{
    platform::Error error;
    const auto data = read(environment, path, &error);
    if (!data) {
        if (problem)
            *problem = error.description;
        return std::nullopt;
    }
    return parseObject(*data, problem);
}

QString ComVantorel_FerloClientSettings::firstFolder(const QStringList& settingsPaths,
                                                     const std::function<QString(const QString& settingsPath)>& folderIn)
{
    for (const QString& settingsPath : settingsPaths) {
        if (QString folder = folderIn(settingsPath); !folder.isEmpty())
            return folder;
    }
    return QString();
}

QString ComVantorel_FerloClientSettings::folderPath(const QString& stored)
{
    const QString expanded = ComVantorel_FerloFolder::expandTildeInPath(stored);
    if (!QDir::isAbsolutePath(expanded) || expanded.contains(QChar(0)))
        return QString();
    return pemmetStandardizedPath(expanded);
}
