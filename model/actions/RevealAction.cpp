#include "model/actions/RevealAction.h"

#include "model/files/Common.h"
#include "model/files/FileData.h"

#include "pemmet/Logging.h"

#include "platform/ipc/DBusProxy.h"

#include <QUrl>

bool ComVantorel_FerloRevealAction::executeWithObject(const FilePtr& file, platform::Dictionary*)
{
    const platform::DBusProxy fileManager(fileManagerService, fileManagerPath, fileManagerService,
                                          ComVantorel_FerloCommon::busConnection(), revealTimeoutMs);
    const QStringList uris{QUrl::fromLocalFile(file->path()).toString(QUrl::FullyEncoded)};
    platform::Error error;
    if (fileManager.call(QStringLiteral("ShowItems"), {uris, QString()}, nullptr, &error))
        return true;
    PemmetLog(QStringLiteral("Could not reveal %1: %2").arg(file->path(), error.description));
    file->setLastError(error);
    return false;
}
