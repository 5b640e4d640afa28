#include "model/files/uTorrentDownloadFolder.h"

#include "model/files/ClientSettings.h"

#include "pemmet/Logging.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QStringList desktopIds{QStringLiteral("utorrent.desktop"), QStringLiteral("utserver.desktop")};
const QByteArray activeKey = QByteArrayLiteral("dir_active_download");
const QByteArray completedKey = QByteArrayLiteral("dir_completed_download");
// More digits than any length that fits in a settings file.
constexpr qsizetype maxLengthDigits = 10;

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

bool isDecimal(const QByteArray& digits)
{
    return !digits.isEmpty() && digits.size() <= maxLengthDigits
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::shared_ptr<ComVantorel_FerlouTorrentDownloadFolder> ComVantorel_FerlouTorrentDownloadFolder::make()
{
    const ComVantorel_PemmetBrowserEnvironment environment = clientEnvironment();
    if (!environment.hasApplication(desktopIds, {QStringLiteral("utserver")}))
        return nullptr;
    const QString folderPath = ComVantorel_FerloClientSettings::firstFolder(
        settingsPaths(environment), [&](const QString& settingsPath) { return folderIn(environment, settingsPath); });
    return folderPath.isEmpty() ? nullptr : std::make_shared<ComVantorel_FerlouTorrentDownloadFolder>(folderPath);
}

QString ComVantorel_FerlouTorrentDownloadFolder::folderIn(const ComVantorel_PemmetBrowserEnvironment& environment,
                                                         const QString& settingsPath)
{
    platform::Error error;
    const std::optional<QByteArray> settings = ComVantorel_FerloClientSettings::read(environment, settingsPath, &error);
    if (!settings) {
        debugLog(QStringLiteral("DEBUG: Could not read uTorrent settings file %1: %2")
                     .arg(settingsPath, error.description));
        return QString();
    }
    return finishedDownloadFolder(*settings, settingsPath, environment.downloadDirectory);
}

QStringList ComVantorel_FerlouTorrentDownloadFolder::settingsPaths(
    const ComVantorel_PemmetBrowserEnvironment& environment)
{
    return {environment.configHome + QStringLiteral("/utorrent/settings.dat"),
            environment.home + QStringLiteral("/.utserver/settings.dat")};
}

std::optional<QString> ComVantorel_FerlouTorrentDownloadFolder::settingsString(const QByteArray& settings,
                                                                              const QByteArray& key,
                                                                              const QString& settingsPath)
{
    const QByteArray encodedKey = QByteArray::number(key.size()) + ':' + key;
    const qsizetype keyAt = settings.indexOf(encodedKey);
    if (keyAt < 0)
        return std::nullopt;
    const qsizetype lengthAt = keyAt + encodedKey.size();
    const qsizetype colon = settings.indexOf(':', lengthAt);
    if (colon < 0) {
        debugLog(QStringLiteral("DEBUG: Error parsing field length in uTorrent settings file: %1").arg(settingsPath));
        return std::nullopt;
    }
    const QByteArray digits = settings.mid(lengthAt, colon - lengthAt);
    const qint64 length = isDecimal(digits) ? digits.toLongLong() : 0;
    const qsizetype valueAt = colon + 1;
    if (length <= 0 || length > settings.size() - valueAt) {
        debugLog(QStringLiteral("DEBUG: Found invalid field length in uTorrent settings file: %1").arg(settingsPath));
        return std::nullopt;
    }
    return strictUtf8(settings.mid(valueAt, qsizetype(length)));
}

QString ComVantorel_FerlouTorrentDownloadFolder::finishedDownloadFolder(const QByteArray& settings,
                                                                       const QString& settingsPath,
                                                                       const QString& downloads)
{
    const std::optional<QString> active = settingsString(settings, activeKey, settingsPath);
    const QString activePath = ComVantorel_FerloClientSettings::folderPath(active.value_or(QString()));
    if (activePath.isEmpty())
        return QString();
    const std::optional<QString> completed = settingsString(settings, completedKey, settingsPath);
    if (!completed || completed->isEmpty())
        return ComVantorel_FerloClientSettings::folderPath(downloads);
    const QString completedPath = ComVantorel_FerloClientSettings::folderPath(*completed);
    if (completedPath.isEmpty() || completedPath == activePath)
        return QString();
    return completedPath;
}

ComVantorel_FerlouTorrentDownloadFolder::ComVantorel_FerlouTorrentDownloadFolder() = default;

ComVantorel_FerlouTorrentDownloadFolder::ComVantorel_FerlouTorrentDownloadFolder(QString path)
    : path_(std::move(path))
{
}

QString ComVantorel_FerlouTorrentDownloadFolder::makeIcon() const
{
    return applicationIcon(desktopIds, QStringLiteral("utorrent"));
}
