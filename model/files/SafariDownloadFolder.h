#pragma once

#include "model/files/SpecialFolder.h"

#include <memory>

// The system's download folder. Its identifier "safari" names the browser
// whose folder it was where the system came from; here no one browser owns
// it: it is the user's Downloads folder (xdg-user-dirs), where browsers and
// other programs save downloads unless told otherwise, so it is shown as
// "Download Folder". Always available; the path is asked for on every call.
class ComVantorel_FerloSafariDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloSafariDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("safari");
    static std::shared_ptr<ComVantorel_FerloSafariDownloadFolder> make();

    // For decoding; the process's folder comes from safariDownloadFolder().
    ComVantorel_FerloSafariDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Download Folder"); }
    QString path() const override;
    bool isBrowserDownloadFolder() const override { return true; }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("folder-download"); }
    Ptr processFolder() const override { return safariDownloadFolder(); }
};
