#include "model/files/MailDownloadFolder.h"

std::shared_ptr<ComVantorel_FerloMailDownloadFolder> ComVantorel_FerloMailDownloadFolder::make()
{
    return std::make_shared<ComVantorel_FerloMailDownloadFolder>();
}

ComVantorel_FerloMailDownloadFolder::ComVantorel_FerloMailDownloadFolder() = default;
