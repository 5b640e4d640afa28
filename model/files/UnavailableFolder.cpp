#include "model/files/UnavailableFolder.h"

std::shared_ptr<ComVantorel_FerloUnavailableFolder> ComVantorel_FerloUnavailableFolder::make(
    const ComVantorel_FerloFolder& decoded)
{
    auto folder = std::make_shared<ComVantorel_FerloUnavailableFolder>(decoded.className(), decoded.displayName());
    folder->setIdentifier(decoded.identifier());
    folder->setPaused(decoded.isPaused());
    folder->setNeedsPolling(decoded.needsPolling());
    return folder;
}

ComVantorel_FerloUnavailableFolder::ComVantorel_FerloUnavailableFolder(QString archivedClassName, QString displayName)
    : archivedClassName_(std::move(archivedClassName)), displayName_(std::move(displayName))
{
}

void ComVantorel_FerloUnavailableFolder::setArchivedData(const QByteArray& data)
{
    archivedData_ = data;
    archivedPaused_ = isPaused();
    archivedNeedsPolling_ = needsPolling();
}

QByteArray ComVantorel_FerloUnavailableFolder::archivedData() const
{
    if (isPaused() != archivedPaused_ || needsPolling() != archivedNeedsPolling_)
        return QByteArray();
    return archivedData_;
}
