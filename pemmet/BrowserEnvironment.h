#pragma once

#include "platform/system/XdgPaths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the browser readers (ComVantorel_PemmetFirefoxInfo,
// ComVantorel_PemmetChromeInfo) look, and how much they read. Everything a
// browser leaves in the home folder is another program's data and so hostile
// input: settings files are read only up to maxSettingsFileBytes, history
// databases are copied only up to maxDatabaseBytes, and a database query
// stops after maxDatabaseSteps virtual-machine steps of SQLite (in thousands),
// so a crafted file can cost neither memory nor time without bound.
//
// current() takes the process's own folders; tests build one by hand.
struct ComVantorel_PemmetBrowserEnvironment {
    QString home;                     // the user's home folder
    QString configHome;               // $XDG_CONFIG_HOME
    QString desktopDirectory;         // the user's Desktop (xdg-user-dirs)
    QString downloadDirectory;        // the user's Downloads (xdg-user-dirs)
    QStringList dataDirs;             // searched for "applications/<id>.desktop"
    QStringList executableSearchPath; // searched for browser programs
    QString temporaryDirectory;       // private copies of history databases go below it

    qint64 maxSettingsFileBytes = 16 * 1024 * 1024;
    qint64 maxDatabaseBytes = 256LL * 1024 * 1024;
    qint64 maxDatabaseSteps = 200 * 1000;

    static ComVantorel_PemmetBrowserEnvironment current();
    static ComVantorel_PemmetBrowserEnvironment forPaths(const platform::XdgPaths& paths);

    // True when one of `desktopIds` ("firefox.desktop") has an entry in some
    // data folder's "applications", or one of `programs` is an executable file
    // in some folder of the search path.
    bool hasApplication(const QStringList& desktopIds, const QStringList& programs) const;

    // The whole of a settings file, or none when it is missing, not a regular
    // file or larger than maxSettingsFileBytes.
    std::optional<QByteArray> readSettingsFile(const QString& path) const;
};

// True when `name` can stand as one component of a path below a folder: not
// empty, not "." or "..", without "/" or NUL. Names read from other programs'
// settings pass this test before they are joined to a path.
bool pemmetIsSinglePathComponent(const QString& name);

// The addresses of one download for the `sources` attribute: `downloadChain`
// (the addresses the file was fetched from, redirects in order) followed by
// `page` (the page that offered it), so that the last non-empty entry is the
// page when there is one. Empty entries, repeats and entries longer than
// maxSourceAddressLength (such as whole files inlined in "data:" addresses)
// are left out; a page that is also in the chain keeps only its place at the end.
QStringList pemmetDownloadSources(const QStringList& downloadChain, const QString& page);

// The download sources of `filePath` from the first of `profiles` whose
// history knows it. `sourcesInProfile` is asked with the file's standardised
// path and, when it differs, its path with symbolic links resolved, since a
// browser records the path it saved to.
QStringList pemmetSourcesFromProfiles(
    const QString& filePath, const QStringList& profiles,
    const std::function<QStringList(const QString& profile, const QStringList& targetPaths)>& sourcesInProfile);
inline constexpr qsizetype maxSourceAddressLength = 64 * 1024;
