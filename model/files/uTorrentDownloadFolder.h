#pragma once

#include "model/files/SpecialFolder.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <optional>

// The folder where the uTorrent client puts finished downloads, read once
// when the folder is made. On Linux uTorrent is a server ("utserver") that
// keeps its settings in a bencoded "settings.dat" in its settings folder: the
// one a user points it at ($XDG_CONFIG_HOME/utorrent, then ~/.utserver); the
// first that names a folder counts. A server run as a system service keeps its
// downloads in a folder of its own user, which this user cannot organise, so
// its settings are not looked for.
//
// The client counts as installed when it has a desktop entry or "utserver" is
// a program on the search path. The folder holds finished downloads only
// when the client moves them out of the folder of active ones: it is
// available only when "dir_active_download" is set and differs from
// "dir_completed_download", with the completed folder as its path, or the
// user's Downloads folder when no completed folder is set. Folders must be
// absolute paths ("~" expanded).
//
// The two fields are read where they stand, without taking the whole file
// apart: the key as bencode writes it ("19:dir_active_download"), then the
// decimal length up to the next ":", then that many bytes of UTF-8. The file
// is another program's data: it is read only up to the environment's limit,
// and a length that is not a plain number, is 0, or runs past the end of the
// file, and a value that is not UTF-8, give no value.
class ComVantorel_FerlouTorrentDownloadFolder final : public ComVantorel_FerloSpecialFolder {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerlouTorrentDownloadFolder"); }
    static inline const QString folderIdentifier = QStringLiteral("utorrent");
    // None when the folder is not available.
    static std::shared_ptr<ComVantorel_FerlouTorrentDownloadFolder> make();

    // The settings files tried, in order.
    static QStringList settingsPaths(const ComVantorel_PemmetBrowserEnvironment& environment);
    // The string stored under `key` in `settings`, read as above; none (with
    // a debug line naming `settingsPath` when the length is damaged) when it
    // is missing or unreadable.
    static std::optional<QString> settingsString(const QByteArray& settings, const QByteArray& key,
                                                 const QString& settingsPath);
    // The finished-downloads folder that `settings` names (`downloads` when
    // only the active folder is set), or "" when there is none (see above).
    static QString finishedDownloadFolder(const QByteArray& settings, const QString& settingsPath,
                                          const QString& downloads);

    // For decoding; the process's folder comes from uTorrentDownloadFolder().
    ComVantorel_FerlouTorrentDownloadFolder();
    // The folder at `path`, for make().
    explicit ComVantorel_FerlouTorrentDownloadFolder(QString path);

    QString identifier() const override { return folderIdentifier; }
    QString displayName() const override { return QStringLiteral("uTorrent Download Folder"); }
    // As found when the folder was made.
    QString path() const override { return path_; }

    QString className() const override { return archivedClassName(); }

protected:
    QString makeIcon() const override;
    Ptr processFolder() const override { return uTorrentDownloadFolder(); }

private:
    // The folder that the settings file at `settingsPath` names, or "".
    static QString folderIn(const ComVantorel_PemmetBrowserEnvironment& environment, const QString& settingsPath);

    QString path_;
};
