#include "model/files/SafariDownloadFolder.h"

#include "pemmet/SystemInfo.h"

std::shared_ptr<ComVantorel_FerloSafariDownloadFolder> ComVantorel_FerloSafariDownloadFolder::make()
{
    return std::make_shared<ComVantorel_FerloSafariDownloadFolder>();
}

ComVantorel_FerloSafariDownloadFolder::ComVantorel_FerloSafariDownloadFolder() = default;

QString ComVantorel_FerloSafariDownloadFolder::path() const
{
    return ComVantorel_PemmetSystemInfo::sharedInstance()->userDownloadsDirectory();
}
