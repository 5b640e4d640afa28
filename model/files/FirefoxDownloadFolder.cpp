#include "model/files/FirefoxDownloadFolder.h"

#include "pemmet/FirefoxInfo.h"

std::shared_ptr<ComVantorel_FerloFirefoxDownloadFolder> ComVantorel_FerloFirefoxDownloadFolder::make()
{
    const ComVantorel_PemmetFirefoxInfo firefox(clientEnvironment());
    if (!firefox.isInstalled())
        return nullptr;
    auto folder = std::make_shared<ComVantorel_FerloFirefoxDownloadFolder>();
    return folder->bindTo(firefox.downloadDirectory()) ? folder : nullptr;
}

ComVantorel_FerloFirefoxDownloadFolder::ComVantorel_FerloFirefoxDownloadFolder() = default;

QString ComVantorel_FerloFirefoxDownloadFolder::makeIcon() const
{
    return applicationIcon({QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop"),
                            QStringLiteral("org.mozilla.firefox.desktop")},
                           QStringLiteral("firefox"));
}
