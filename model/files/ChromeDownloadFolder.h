#pragma once

#include "model/files/BrowserDownloadFolder.h"

#include <memory>

// The download folder of Google Chrome (or Chromium), from
// ComVantorel_PemmetChromeInfo (the last used profile's preferences).
// Available when the browser is installed and its download folder exists.
class ComVantorel_FerloChromeDownloadFolder final : public ComVantorel_FerloBrowserDownloadFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloChromeDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("chrome");
    // None when the folder is not available.
    static std::shared_ptr<ComVantorel_FerloChromeDownloadFolder> make();

    // For decoding; the process's folder comes from chromeDownloadFolder().
    ComVantorel_FerloChromeDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Chrome Download Folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override;
    Ptr processFolder() const override { return chromeDownloadFolder(); }
};
