#include "model/files/ChromeDownloadFolder.h"

#include "pemmet/ChromeInfo.h"

std::shared_ptr<ComVantorel_FerloChromeDownloadFolder> ComVantorel_FerloChromeDownloadFolder::make()
{
    const ComVantorel_PemmetChromeInfo chrome(clientEnvironment());
    if (!chrome.isInstalled())
        return nullptr;
    auto folder = std::make_shared<ComVantorel_FerloChromeDownloadFolder>();
    return folder->bindTo(chrome.downloadDirectory()) ? folder : nullptr;
}

ComVantorel_FerloChromeDownloadFolder::ComVantorel_FerloChromeDownloadFolder() = default;

QString ComVantorel_FerloChromeDownloadFolder::makeIcon() const
{
    return applicationIcon({QStringLiteral("google-chrome.desktop"), QStringLiteral("com.google.Chrome.desktop"),
                            QStringLiteral("chromium.desktop"), QStringLiteral("org.chromium.Chromium.desktop")},
                           QStringLiteral("google-chrome"));
}
