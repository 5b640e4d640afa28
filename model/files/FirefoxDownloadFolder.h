#pragma once

#include "model/files/BrowserDownloadFolder.h"

#include <memory>

// Firefox's download folder, from ComVantorel_PemmetFirefoxInfo (the default
// profile's download settings). Available when Firefox is installed and has a
// download folder of its own that exists.
class ComVantorel_FerloFirefoxDownloadFolder final : public ComVantorel_FerloBrowserDownloadFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFirefoxDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("firefox");
    // None when the folder is not available.
    static std::shared_ptr<ComVantorel_FerloFirefoxDownloadFolder> make();

    // For decoding; the process's folder comes from firefoxDownloadFolder().
    ComVantorel_FerloFirefoxDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Firefox Download Folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override;
    Ptr processFolder() const override { return firefoxDownloadFolder(); }
};
