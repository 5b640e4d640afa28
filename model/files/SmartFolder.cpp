#include "model/files/SmartFolder.h"

#include "pemmet/Logging.h"
#include "pemmet/MDQueryStream.h"

ComVantorel_FerloSmartFolder::ComVantorel_FerloSmartFolder() = default;
ComVantorel_FerloSmartFolder::~ComVantorel_FerloSmartFolder() = default;

std::shared_ptr<ComVantorel_FerloSmartFolder> ComVantorel_FerloSmartFolder::initWithPath(const QString& path,
                                                                                       platform::Error* error)
{
    auto folder = std::make_shared<ComVantorel_FerloSmartFolder>();
    if (!folder->setUpWithPath(path, error))
        return nullptr;
    folder->registerIfWanted();
    return folder;
}

std::shared_ptr<ComVantorel_FerloSmartFolder> ComVantorel_FerloSmartFolder::initWithAlias(
    const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error)
{
    auto folder = std::make_shared<ComVantorel_FerloSmartFolder>();
    if (!folder->setUpWithAlias(alias, error))
        return nullptr;
    folder->registerIfWanted();
    return folder;
}

bool ComVantorel_FerloSmartFolder::isValid() const
{
    syncPath();
    return aliasIsInaccessible() || holdsSuitablePlace(storedPath());
}

bool ComVantorel_FerloSmartFolder::isSchedulable() const
{
    syncPath();
    return isValid() && isAccessible();
}

bool ComVantorel_FerloSmartFolder::isAccessible() const
{
    return !aliasIsInaccessible();
}

std::optional<QStringList> ComVantorel_FerloSmartFolder::contents() const
{
    platform::Error error;
    const auto stream = ComVantorel_PemmetMDQueryStream::initWithSavedSearchAtPath(path(), {}, &error);
    if (!stream) {
        PemmetLog(QStringLiteral("Could not read the saved search %1: %2").arg(path(), error.description));
        return std::nullopt;
    }
    return stream->resultURLEnumerator();
}

bool ComVantorel_FerloSmartFolder::shouldFollow(const QString& currentPath, bool aliasInaccessible) const
{
    return aliasInaccessible || holdsSuitablePlace(currentPath);
}

bool ComVantorel_FerloSmartFolder::holdsSuitablePlace(const QString& path) const
{
    return isSavedSearchPath(path) && itemExists(path);
}

bool ComVantorel_FerloSmartFolder::isSameKind(const ComVantorel_FerloFolder& other) const
{
    return dynamic_cast<const ComVantorel_FerloSmartFolder*>(&other) != nullptr;
}
