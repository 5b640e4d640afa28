#pragma once

#include <QString>

// Installs a settings bundle handed to the settings host (by the installer,
// `ferlosettings --install <bundle>`) for this user: the bundle is copied to
// $XDG_DATA_HOME/Ferlo.prefPane, and the helper's D-Bus activation file and
// the settings window's desktop entry are written to name the programs of
// that copy, and the MIME type of exported rules files is installed beside
// them (with the desktop's MIME and desktop-entry caches made again when
// their tools are there), as the set-up script does for a staged bundle. An
// earlier installation goes to the Trash first, so it can be restored. The
// helper's login entry is registered by the window once it starts the helper.
//
// Every Exec line is written by platform::DesktopExecLine::written, so that a
// home or bundle path with blanks, quotes, "$" or non-ASCII letters still
// names the program.
class PaneInstallation {
public:
    PaneInstallation() = delete;

    // The exit status of `ferlosettings --install` when the installation
    // failed and its alert has told the user why; 0 means installed (and the
    // installed window started). Anything else ended it before it could say.
    static constexpr int failureShownStatus = 3;

    // Whether the bundle handed over is the installer's private copy, which
    // goes once it is no longer needed.
    enum class Source { Kept, InstallerCopy };

    static QString installedBundlePath();
    // The settings library and the settings program of the installed bundle.
    static QString installedLibraryPath();
    static QString installedProgramPath();
    // False with *error saying why; what was installed before stays in the
    // Trash when the copy fails. An installer's copy is removed afterwards
    // either way (see removeInstallerCopy).
    static bool install(const QString& bundle, Source source, QString* error);

    // Writes, in the Resources of the bundle whose "Contents" folder is
    // `contents`, the entries that name that bundle's programs: the helper's
    // activation file (dbus-1/services), its login entry (autostart) and the
    // Exec line of the settings window's desktop entry (applications; its
    // other keys stay). The install rules run it for the staged bundle
    // (`ferlosettings --write-entries <contents>`).
    static bool writeBundleEntries(const QString& contents, QString* error);

    // Removes the installer's private folder that holds `bundle` (its only
    // item), and only such a folder: named "Install-Ferlo-…", ours and
    // private (mode 0700). Anything else is left alone.
    static bool removeInstallerCopy(const QString& bundle, QString* error);

private:
    static bool writeEntries(QString* error);
};
