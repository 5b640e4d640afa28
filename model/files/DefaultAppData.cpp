#include "model/files/DefaultAppData.h"

#include "pemmet/SystemInfo.h"

#include "platform/metadata/FileTypes.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/DesktopKeyFile.h"

std::shared_ptr<ComVantorel_FerloDefaultAppData> ComVantorel_FerloDefaultAppData::sharedInstance()
{
    static const auto instance = std::make_shared<ComVantorel_FerloDefaultAppData>();
    return instance;
}

QList<QStringList> ComVantorel_FerloDefaultAppData::commandLinesForPaths(const QStringList& paths,
                                                                         platform::Error* error) const
{
    const platform::XdgPaths& xdg = ComVantorel_PemmetSystemInfo::sharedInstance()->xdgPaths();
    const platform::DesktopApplications applications(platform::DesktopApplications::rootsFor(xdg));
    const QString locale = platform::DesktopKeyFile::messagesLocale(xdg.environment());
    QList<QStringList> lines;
    for (const QString& path : paths) {
        const QString mimeType = platform::FileTypes::mimeTypeForFile(path, error);
        if (mimeType.isEmpty())
            return {};
        const std::optional<platform::DesktopEntry> entry = applications.defaultApplication(mimeType);
        if (!entry) {
            platform::fail(error, platform::Error{QStringLiteral("Ferlo"), 3,
                                                  QStringLiteral("No application opens %1 (%2).").arg(path, mimeType)});
            return {};
        }
        const QList<QStringList> forPath = entry->commandLines({path}, locale, error);
        if (forPath.isEmpty())
            return {};
        lines += forPath;
    }
    return lines;
}
