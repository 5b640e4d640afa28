#pragma once

#include "pemmet/BrowserEnvironment.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the system needs to know about Google Chrome and Chromium on this
// machine: their profile folders, whether one is installed, the folder it
// saves downloads in, and where a downloaded file came from.
//
// Each browser keeps a user-data folder: $XDG_CONFIG_HOME/google-chrome and
// $XDG_CONFIG_HOME/chromium, and the Flatpak
// (~/.var/app/com.google.Chrome/config/google-chrome,
// ~/.var/app/org.chromium.Chromium/config/chromium) and Snap
// (~/snap/chromium/common/chromium) locations, tried in that order. The
// browser's "Local State" (JSON) names the last used profile at
// profile.last_used; without it the profile is "Default". Names from these
// files are used only as one checked path component.
//
// Nothing is cached: every answer reads the files again. Everything read is
// bounded (see ComVantorel_PemmetBrowserEnvironment); a damaged or missing
// file answers none, never a crash or a hang.
class ComVantorel_PemmetChromeInfo {
public:
    using Environment = ComVantorel_PemmetBrowserEnvironment;

    ComVantorel_PemmetChromeInfo();
    explicit ComVantorel_PemmetChromeInfo(Environment environment);
    // With user-data folders other than the usual ones, in the order they are tried.
    ComVantorel_PemmetChromeInfo(Environment environment, QStringList userDataRoots);

    static QStringList defaultUserDataRoots(const Environment& environment);
    const QStringList& userDataRoots() const { return userDataRoots_; }

    // Every existing profile folder: root by root, the last used (or
    // "Default") first, then the others "Local State" lists, without repeats.
    QStringList profileFolders() const;
    // The last used profile of the first root that has an existing one.
    std::optional<QString> defaultProfileFolder() const;

    // True when some profile folder exists, or a Chrome or Chromium desktop
    // entry or program is found.
    bool isInstalled() const;

    // Where the browser saves downloads: download.default_directory of the
    // default profile's "Preferences" (JSON) when it is an absolute path,
    // else the user's Downloads folder. None without a profile.
    std::optional<QString> downloadDirectory() const;

    // The addresses `filePath` was downloaded from, the page that offered it
    // last (see pemmetDownloadSources): from the "History" database of each
    // profile, the default profile first and the newest download first. A
    // download matches by target_path or current_path; its addresses are its
    // URL chain (downloads_url_chains, by chain_index, redirects in order) and
    // the page is tab_url, else referrer, else site_url. Empty when no history
    // knows the file.
    QStringList sourcesForFile(const QString& filePath) const;

private:
    struct Root {
        QStringList profiles;             // existing profile folders, the preferred first
        std::optional<QString> preferred;
    };

    Root readRoot(const QString& root) const;
    std::optional<QJsonObject> readJsonObject(const QString& path) const;
    QStringList sourcesInProfile(const QString& profile, const QStringList& targetPaths) const;

    Environment environment_;
    QStringList userDataRoots_;
};
