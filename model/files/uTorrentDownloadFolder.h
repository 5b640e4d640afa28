#pragma once

#include "model/files/SpecialFolder.h"

#include <memory>

// The download folder of the uTorrent client. uTorrent has no desktop client
// for Linux, so the folder is never available here: its factory answers
// none, and an archived one decodes to a ComVantorel_FerloUnavailableFolder
// that keeps it.
class ComVantorel_FerlouTorrentDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerlouTorrentDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("utorrent");
    // Always none.
    static std::shared_ptr<ComVantorel_FerlouTorrentDownloadFolder> make() { return nullptr; }

    // For decoding.
    ComVantorel_FerlouTorrentDownloadFolder() = default;

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("uTorrent Download Folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("utorrent"); }
    Ptr processFolder() const override { return uTorrentDownloadFolder(); }
};
