#include "model/files/SavedSearchesFolder.h"

#include "model/files/Common.h"

std::shared_ptr<ComVantorel_FerloSavedSearchesFolder> ComVantorel_FerloSavedSearchesFolder::make()
{
    return std::make_shared<ComVantorel_FerloSavedSearchesFolder>();
}

ComVantorel_FerloSavedSearchesFolder::ComVantorel_FerloSavedSearchesFolder() = default;

QString ComVantorel_FerloSavedSearchesFolder::path() const
{
    return ComVantorel_FerloCommon::ferloApplicationSupportPath() + QStringLiteral("/Saved Searches");
}
