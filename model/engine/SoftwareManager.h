#pragma once

#include "model/engine/AppSweepEntry.h"
#include "model/engine/SoftwareIdentity.h"
#include "model/engine/UninstallLog.h"
#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The one object that knows about installed software, shared by the worker
// (Trash upkeep) and the helper (the uninstall log). What counts as an
// application and what its identifiers and names are is said in
// SoftwareIdentity.h; where support files are looked for in
// SupportFileSearch.h; the uninstall log in UninstallLog.h.
//
// Installed means: an application entry of the same desktop file id, or of
// one of the software's names, in the XDG application folders
// ($XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS, and the Flatpak
// exports of the user and of the system), or, for an AppImage or an
// application folder, an item of the same file name in ~/Applications,
// ~/AppImages, ~/.local/bin or /opt. A location inside one of the user's
// Trash directories or below an entry of the preference "IgnoredBackupDirs"
// (domain "com.vantorel.Ferlo"; an array of paths or one path) does not
// count. Other mounted volumes are not excluded as such: here a volume
// (a separate /home, say) is no sign of a backup, and only the folders above
// are searched anyway. Everything is read afresh on every call, so a test
// (or a user) that changes the folders is seen at once.
//
// One search at a time: the worker calls from its single thread.
class ComVantorel_FerloSoftwareManager {
public:
    static ComVantorel_FerloSoftwareManager& sharedInstance();

    ComVantorel_FerloSoftwareManager() = default;
    ComVantorel_FerloSoftwareManager(const ComVantorel_FerloSoftwareManager&) = delete;
    ComVantorel_FerloSoftwareManager& operator=(const ComVantorel_FerloSoftwareManager&) = delete;

    // ---- Kinds and installation ----------------------------------------------

    bool isApplication(const QString& pathOrName) const;
    // Only applications are removable software here.
    bool isUninstallable(const QString& pathOrName) const { return isApplication(pathOrName); }
    // Where copies of the software would be installed; none for anything
    // that is not an application.
    std::optional<QStringList> installDirectoriesForSoftware(const QString& pathOrName) const;
    std::optional<QString> installedLocationForSoftware(const QString& pathOrName) const;
    bool isInstalled(const QString& pathOrName) const;

    // ---- Support-file search ---------------------------------------------------

    // The support files of the software at `path`, sorted by path. With
    // `logEntry`, the uninstall-log entry for it is made there (except when
    // the software is this system itself: then nothing is found or made).
    QList<FerloAppSweepEntryPtr> associatedFilesForSoftwareAtPath(
        const QString& path, std::optional<platform::Dictionary>* logEntry = nullptr);
    // The same from an uninstall-log entry's "App Principal Name",
    // "Identifiers" and "App Names"; nothing for an entry that does not
    // pass the log's validation, and identifiers that are not whole
    // reverse-domain names are passed over.
    QList<FerloAppSweepEntryPtr> associatedFilesForUninstallLogEntry(const platform::Dictionary& entry);

    // ---- The uninstall log (see ComVantorel_FerloUninstallLog) ---------------

    QString uninstallLogPath() const { return ComVantorel_FerloUninstallLog::defaultPath(); }
    bool appendUninstallLogEntries(const platform::Array& entries);
    bool appendUninstallLogEntry(const platform::Dictionary& entry);
    std::optional<platform::Array> uninstallLogEntries();
    std::optional<platform::Array> uninstallLogEntriesSinceDate(platform::Date date);
    std::optional<platform::Array> uninstallLogEntriesSinceLastCheck();
    bool hasUninstallLogEntriesSinceDate(platform::Date date);
    bool hasUninstallLogEntriesSinceLastCheck();
    void purgeUninstallLogEntries();

    // The image bytes of the software's icon for the log: its Icon when that
    // is an absolute path, else the first file of that name in the hicolor
    // theme or "pixmaps" of the XDG data folders; empty when there is none
    // or it exceeds the log's icon limit.
    static QByteArray iconDataForSoftware(const QString& path);
    // The name people see: the main entry's Name, else the file name
    // without its software suffix.
    static QString displayNameForSoftware(const QString& path);

private:
    static platform::Dictionary uninstallLogEntryForSoftware(const QString& path, const QStringList& identifiers,
                                                             const QStringList& names);
    QStringList excludedDirectories() const;
    std::optional<QString> firstAcceptable(const QStringList& locations, const QStringList& excluded) const;
    ComVantorel_FerloUninstallLog log() const { return ComVantorel_FerloUninstallLog(uninstallLogPath()); }
};
