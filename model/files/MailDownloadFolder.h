#pragma once

#include "model/files/SpecialFolder.h"

#include <memory>

// The folder a mail program saves opened attachments in. The mail program it
// stood for has no counterpart here, and no Linux mail client keeps such a
// folder of its own, so the folder has no place: it always exists (archives
// naming it decode as usual) but is never valid, so it is never walked and
// never matches a path.
class ComVantorel_FerloMailDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloMailDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("mail");
    static std::shared_ptr<ComVantorel_FerloMailDownloadFolder> make();

    // For decoding; the process's folder comes from mailDownloadFolder().
    ComVantorel_FerloMailDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Mail Download Folder"); }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override { return QStringLiteral("internet-mail"); }
    Ptr processFolder() const override { return mailDownloadFolder(); }
};
