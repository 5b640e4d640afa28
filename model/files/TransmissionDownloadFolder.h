#pragma once

#include "model/files/SpecialFolder.h"

#include <QJsonObject>

#include <memory>

// The folder where the Transmission BitTorrent client puts finished
// downloads, read once when the folder is made from the client's own
// settings.json: the desktop client's ($XDG_CONFIG_HOME/transmission), then
// the user's daemon's ($XDG_CONFIG_HOME/transmission-daemon). A daemon run
// as a system service keeps its downloads in a folder of its own user, which
// this user cannot organise, so its settings are not read.
//
// The folder holds finished downloads only when the client keeps incomplete
// ones elsewhere ("incomplete-dir-enabled" true, "incomplete-dir" non-empty
// and not "download-dir"); only then is it available, with "download-dir"
// (which must be an absolute path) as its path. Settings files are bounded
// and parsed strictly (ComVantorel_FerloClientSettings); a damaged one gives
// no folder.
class ComVantorel_FerloTransmissionDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloTransmissionDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("transmission");
    // None when the folder is not available.
    static std::shared_ptr<ComVantorel_FerloTransmissionDownloadFolder> make();

    // The settings files tried, in order.
    static QStringList settingsPaths(const ComVantorel_PemmetBrowserEnvironment& environment);
    // The finished-downloads folder that `settings` names, or "" (see above).
    static QString finishedDownloadFolder(const QJsonObject& settings);

    // For decoding; the process's folder comes from transmissionDownloadFolder().
    ComVantorel_FerloTransmissionDownloadFolder();

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("Transmission Download Folder"); }
    // As found when the folder was made.
    QString path() const override { return path_; }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override;
    Ptr processFolder() const override { return transmissionDownloadFolder(); }

private:
    QString path_;
};
