#pragma once

#include <QString>

// Installs a settings bundle handed to the settings host (by the installer,
// `ferlosettings --install <bundle>`) for this user: the bundle is copied to
// $XDG_DATA_HOME/Ferlo.prefPane, and the helper's D-Bus activation file and
// the settings window's desktop entry are written to name the programs of
// that copy, as the set-up script does for a staged bundle. An earlier
// installation goes to the Trash first, so it can be restored. The login
// autostart entry stays in the bundle's Resources for the user to copy.
class PaneInstallation {
public:
    PaneInstallation() = delete;

    static QString installedBundlePath();
    // The settings library of the installed bundle.
    static QString installedLibraryPath();
    // False with *error saying why; what was installed before stays in the
    // Trash when the copy fails.
    static bool install(const QString& bundle, QString* error);

private:
    static bool writeEntries(QString* error);
};
