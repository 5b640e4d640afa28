#include "model/files/ConcreteFolder.h"

#include "model/files/ChromeDownloadFolder.h"
#include "model/files/FirefoxDownloadFolder.h"
#include "model/files/OperaDownloadFolder.h"
#include "model/files/SafariDownloadFolder.h"

#include "pemmet/PathHelpers.h"

ComVantorel_FerloConcreteFolder::ComVantorel_FerloConcreteFolder() = default;
ComVantorel_FerloConcreteFolder::~ComVantorel_FerloConcreteFolder() = default;

std::shared_ptr<ComVantorel_FerloConcreteFolder> ComVantorel_FerloConcreteFolder::initWithPath(const QString& path,
                                                                                             platform::Error* error)
{
    auto folder = std::make_shared<ComVantorel_FerloConcreteFolder>();
    if (!folder->setUpWithPath(path, error))
        return nullptr;
    folder->registerIfWanted();
    return folder;
}

std::shared_ptr<ComVantorel_FerloConcreteFolder> ComVantorel_FerloConcreteFolder::initWithAlias(
    const std::shared_ptr<ComVantorel_PemmetFileAlias>& alias, platform::Error* error)
{
    auto folder = std::make_shared<ComVantorel_FerloConcreteFolder>();
    if (!folder->setUpWithAlias(alias, error))
        return nullptr;
    folder->registerIfWanted();
    return folder;
}

QString ComVantorel_FerloConcreteFolder::displayName() const
{
    if (!displayName_.isEmpty())
        return displayName_;
    // The stored path: showing a folder does not follow it.
    const QString p = pemmetStandardizedPath(storedPath());
    if (p.isEmpty() || p == QLatin1String("/"))
        return p;
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool ComVantorel_FerloConcreteFolder::isValid() const
{
    syncPath();
    return aliasIsInaccessible() || directoryExists(storedPath());
}

bool ComVantorel_FerloConcreteFolder::isSchedulable() const
{
    syncPath();
    return directoryExists(storedPath());
}

bool ComVantorel_FerloConcreteFolder::isAccessible() const
{
    return directoryExists(path()) && !aliasIsInaccessible();
}

bool ComVantorel_FerloConcreteFolder::isBrowserDownloadFolder() const
{
    const QString mine = pemmetStandardizedPath(path());
    if (mine.isEmpty())
        return false;
    const auto same = [&mine](const auto& folder) {
        return folder && pemmetStandardizedPath(folder->path()) == mine;
    };
    return same(safariDownloadFolder()) || same(firefoxDownloadFolder()) || same(chromeDownloadFolder())
        || same(operaDownloadFolder());
}

bool ComVantorel_FerloConcreteFolder::shouldFollow(const QString& currentPath, bool aliasInaccessible) const
{
    return !aliasInaccessible && directoryExists(currentPath);
}

bool ComVantorel_FerloConcreteFolder::holdsSuitablePlace(const QString& path) const
{
    return directoryExists(path);
}

bool ComVantorel_FerloConcreteFolder::isSameKind(const ComVantorel_FerloFolder& other) const
{
    return dynamic_cast<const ComVantorel_FerloConcreteFolder*>(&other) != nullptr;
}
