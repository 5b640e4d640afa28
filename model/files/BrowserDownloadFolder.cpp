#include "model/files/BrowserDownloadFolder.h"

#include "pemmet/FileAlias.h"

ComVantorel_FerloBrowserDownloadFolder::ComVantorel_FerloBrowserDownloadFolder() = default;
ComVantorel_FerloBrowserDownloadFolder::~ComVantorel_FerloBrowserDownloadFolder() = default;

bool ComVantorel_FerloBrowserDownloadFolder::bindTo(const std::optional<QString>& directory)
{
    if (!directory || directory->isEmpty())
        return false;
    alias_ = ComVantorel_PemmetFileAlias::fileAliasWithPath(*directory);
    return alias_ != nullptr;
}

QString ComVantorel_FerloBrowserDownloadFolder::path() const
{
    return alias_ ? alias_->path() : QString();
}

bool ComVantorel_FerloBrowserDownloadFolder::isValid() const
{
    return !path().isEmpty();
}
