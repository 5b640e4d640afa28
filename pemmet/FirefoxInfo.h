#pragma once

#include "pemmet/BrowserEnvironment.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the system needs to know about Firefox on this machine: its profile
// folders, whether it is installed, the folder it saves downloads in, and
// where a downloaded file came from.
//
// Profiles are listed in "profiles.ini" of each profile root: the classic
// ~/.mozilla/firefox, then the Snap (~/snap/firefox/common/.mozilla/firefox)
// and Flatpak (~/.var/app/org.mozilla.firefox/.mozilla/firefox) locations.
// In a root, the default profile is the first [Install...] section's
// Default= whose folder exists, else the profile marked Default=1, else the
// first profile listed. A profile path is relative to the root when
// IsRelative=1 (and must then stay below it, without ".." steps), else
// absolute.
//
// Nothing is cached: every answer reads the files again, so it follows the
// browser's changes. Everything read is bounded (see
// ComVantorel_PemmetBrowserEnvironment); a damaged or missing file answers
// none, never a crash or a hang.
class ComVantorel_PemmetFirefoxInfo {
public:
    using Environment = ComVantorel_PemmetBrowserEnvironment;

    ComVantorel_PemmetFirefoxInfo();
    explicit ComVantorel_PemmetFirefoxInfo(Environment environment);
    // With profile roots other than the usual ones, in the order they are tried.
    ComVantorel_PemmetFirefoxInfo(Environment environment, QStringList profileRoots);

    static QStringList defaultProfileRoots(const QString& home);
    const QStringList& profileRoots() const { return profileRoots_; }

    // Every existing profile folder: root by root, each root's default first,
    // without repeats.
    QStringList profileFolders() const;
    // The default profile of the first root that has one.
    std::optional<QString> defaultProfileFolder() const;

    // True when some profile folder exists, or a Firefox desktop entry or
    // program is found.
    bool isInstalled() const;

    // Where Firefox saves downloads, from the default profile's prefs.js and
    // user.js (user.js wins): browser.download.folderList 0 is the Desktop,
    // 1 (the default, and any value Firefox does not know) the user's
    // Downloads folder, 2 browser.download.dir when that is an existing
    // folder, else Downloads again. None without a profile, or when
    // browser.download.useDownloadDir is false (Firefox then asks for a
    // folder each time, so it has none of its own).
    std::optional<QString> downloadDirectory() const;

    // The addresses `filePath` was downloaded from, the page that offered it
    // last (see pemmetDownloadSources): from the download annotations
    // ("downloads/destinationFileURI") of each profile's history, the default
    // profile first and the newest download first. The download's own
    // address is the annotated place; the page is the place of the visit
    // that led to the download, when Firefox recorded one. Empty when no
    // history knows the file.
    QStringList sourcesForFile(const QString& filePath) const;

private:
    struct Root {
        QStringList profiles;             // existing profile folders, in file order
        std::optional<QString> preferred; // the default among them
    };

    Root readRoot(const QString& root) const;
    QStringList sourcesInProfile(const QString& profile, const QStringList& targetPaths) const;

    Environment environment_;
    QStringList profileRoots_;
};
