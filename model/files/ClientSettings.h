#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

struct ComVantorel_PemmetBrowserEnvironment;

// Reads the settings files of the user's other programs (download clients,
// browsers) that name special folders. They are another program's data and so
// hostile input: only a regular file is read, only up to the environment's
// maxSettingsFileBytes, parsed strictly, and a value becomes a path only
// when it is an absolute one.
class ComVantorel_FerloClientSettings {
public:
    ComVantorel_FerloClientSettings() = delete;

    // The file's bytes; none with *error when it is missing, not a regular
    // file, larger than the limit, or unreadable.
    static std::optional<QByteArray> read(const ComVantorel_PemmetBrowserEnvironment& environment,
                                          const QString& path, platform::Error* error);
    // `data` as a JSON object; none with *problem when it is not one.
    static std::optional<QJsonObject> parseObject(const QByteArray& data, QString* problem);
    // Both of the above; none with *problem.
    static std::optional<QJsonObject> readObject(const ComVantorel_PemmetBrowserEnvironment& environment,
                                                 const QString& path, QString* problem);

    // The first folder that `folderIn` finds in the settings files of
    // `settingsPaths`, tried in order; "" when none names one.
    static QString firstFolder(const QStringList& settingsPaths,
                               const std::function<QString(const QString& settingsPath)>& folderIn);

    // A folder path as stored by another program: "~" and "~/..." expanded,
    // then standardized when absolute; "" for anything else (empty,
    // relative, or holding a NUL).
    static QString folderPath(const QString& stored);
};
